// The stand-ins: simple drawings, Qt's URL parser and QLocale's formats.
#include "menu-companion/stand_ins/stand_ins.h"

#include "platform/workspace/workspace.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <algorithm>
#include <functional>

namespace orvanta::standins {

namespace {

QImage drawn(QSize size, const std::function<void(QPainter&, QRectF)>& draw) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

QImage document(QSize size, QColor band) {
    return drawn(size, [&](QPainter& p, QRectF r) {
        const QRectF page = r.adjusted(r.width() * 0.18, r.height() * 0.06, -r.width() * 0.18, -r.height() * 0.06);
        p.setPen(QPen(QColor(120, 120, 120), 1));
        p.setBrush(Qt::white);
        p.drawRoundedRect(page, 2, 2);
        p.fillRect(QRectF(page.left(), page.bottom() - page.height() * 0.3, page.width(), page.height() * 0.3), band);
    });
}

QImage sourceImage(const ImageSource& source, QSize size) {
    switch (source.kind) {
    case ImageSource::Kind::named:
        if (source.value == "tagDotTemplate")
            return drawn(size, [](QPainter& p, QRectF r) {
                p.setPen(Qt::NoPen);
                p.setBrush(Qt::black);
                p.drawEllipse(r.adjusted(1, 1, -1, -1));
            });
        return drawn(size, [&](QPainter& p, QRectF r) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x3D, 0x7B, 0xD9));
            p.drawRoundedRect(r.adjusted(1, 1, -1, -1), r.width() * 0.2, r.height() * 0.2);
            p.setPen(Qt::white);
            QFont font = p.font();
            font.setPixelSize(std::max(6, static_cast<int>(r.height() * 0.55)));
            p.setFont(font);
            p.drawText(r, Qt::AlignCenter, QString::fromStdString(source.value.substr(0, 1)).toUpper());
        });
    case ImageSource::Kind::file: {
        QImage image(QString::fromStdString(source.value));
        if (image.isNull())
            return {};
        return image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    case ImageSource::Kind::fileIcon:
    case ImageSource::Kind::fileTypeIcon:
    case ImageSource::Kind::applicationIcon: {
        const std::string& v = source.value;
        QColor band(150, 150, 150);
        if (v.ends_with("xcodeproj"))
            band = QColor(0x1E, 0x88, 0xE5);
        else if (v.ends_with("xcworkspace"))
            band = QColor(0x43, 0xA0, 0x47);
        else if (v.ends_with("playground"))
            band = QColor(0xF4, 0x51, 0x1E);
        return document(size, band);
    }
    }
    return {};
}

} // namespace

QImage image(const ImageReference& reference, QSize size) {
    if (size.isEmpty())
        return {};
    for (const ImageSource& source : reference.sources()) {
        QImage image = sourceImage(source, size);
        if (image.isNull())
            continue;
        if (const std::optional<Color>& tint = reference.tint()) {
            image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            tintPremultipliedPixels(reinterpret_cast<std::uint32_t*>(image.bits()),
                                    static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height()),
                                    *tint);
        }
        return image;
    }
    return {};
}

QPixmap pixmap(const ImageReference& reference, QSize size) {
    return QPixmap::fromImage(image(reference, size));
}

QIcon icon(const ImageReference& reference) {
    QIcon icon;
    for (int side : {16, 22, 32, 64, 128}) {
        const QPixmap p = pixmap(reference, QSize(side, side));
        if (!p.isNull())
            icon.addPixmap(p);
    }
    return icon;
}

QString menuTitle(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).replace('&', QStringLiteral("&&"));
}

bool isWebAddress(std::string_view text) {
    const QUrl url(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return false;
    const QString scheme = url.scheme().toLower();
    return (scheme == "http" || scheme == "https") && !url.host().isEmpty();
}

std::string dateTimeString(std::chrono::system_clock::time_point date) {
    const QLocale locale;
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count());
    const qint64 days = QDate::currentDate().daysTo(when.date());
    QString day;
    if (days == 0)
        day = QStringLiteral("Today");
    else if (days == -1)
        day = QStringLiteral("Yesterday");
    else
        day = locale.toString(when.date(), QLocale::ShortFormat);
    return (day + QStringLiteral(", ") + locale.toString(when.time(), QLocale::LongFormat)).toStdString();
}

void revealInFileManager(const std::string& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(QString::fromStdString(path)).absolutePath()));
}

void launchApplication(std::string_view desktopIdentifier) {
    if (!workspace::desktopEntry(desktopIdentifier))
        return;
    QProcess::startDetached(QStringLiteral("gtk-launch"),
                            {QString::fromUtf8(desktopIdentifier.data(), static_cast<qsizetype>(desktopIdentifier.size()))});
}

void openWebAddress(const std::string& address) {
    if (isWebAddress(address))
        QDesktopServices::openUrl(QUrl(QString::fromStdString(address)));
}

} // namespace orvanta::standins
