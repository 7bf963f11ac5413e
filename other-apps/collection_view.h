// A plain collection view: one section of item widgets made by registered factories, laid out in a row or
// column.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

class QBoxLayout;

namespace kithbay {

class CollectionView : public QWidget {
    Q_OBJECT
public:
    /// Supplies the count and the items; the view owns the items it is given.
    class DataSource {
    public:
        virtual ~DataSource() = default;
        virtual int numberOfItems(const CollectionView& collectionView) const = 0;
        virtual QWidget* itemForRepresentedObjectAt(CollectionView& collectionView, int index) = 0;
    };
    using ItemFactory = std::function<QWidget*()>;

    explicit CollectionView(Qt::Orientation orientation, QWidget* parent = nullptr);

    void setDataSource(DataSource* dataSource) { dataSource_ = dataSource; }
    void registerItem(const QString& identifier, ItemFactory factory);
    /// A new item of the class registered for `identifier`. An identifier without a registration,
    /// or an item of another class, is a broken program and stops the process.
    template <typename Item> Item* makeItem(const QString& identifier, int index) {
        QWidget* made = makeItemWidget(identifier, index);
        Item* item = qobject_cast<Item*>(made);
        if (!item)
            failWrongClass(identifier);
        return item;
    }

    /// Replaces every item with those the data source gives now.
    void reloadData();
    int numberOfItems() const { return static_cast<int>(items_.size()); }
    QWidget* item(int index) const { return items_.at(static_cast<std::size_t>(index)); }

private:
    QWidget* makeItemWidget(const QString& identifier, int index);
    [[noreturn]] static void failWrongClass(const QString& identifier);

    QBoxLayout* layout_;
    DataSource* dataSource_ = nullptr;
    std::map<QString, ItemFactory> factories_;
    std::vector<QWidget*> items_;
};

} // namespace kithbay
