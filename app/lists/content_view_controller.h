// The middle pane of the main window: five item lists, one shown at a time, each kept as it was
// left while hidden.
#pragma once

#include "app/lists/content_types.h"
#include "app/lists/entity_list.h"

#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QStackedLayout;

namespace orvanta::lists {

class ContentViewController : public QWidget, public FirstResponderAcceptable, public GlobalSearchProxy {
    Q_OBJECT

public:
    ContentViewController(ProjectsController& projectsController, Preferences& preferences,
                          QWidget* parent = nullptr, workspace::Services* workspace = nullptr);

    std::function<void()> onSwitchToLeft;
    std::function<void(XcodeEntity&)> onEntityLaunch;
    std::function<void(const std::vector<XcodeEntity*>&)> onEntitySelected;

    const std::shared_ptr<const sidebar::Filter>& filter() const override { return filter_; }
    void setFilter(std::shared_ptr<const sidebar::Filter> filter) override;
    const std::optional<std::string>& searchText() const override { return searchText_; }
    void setSearchText(std::optional<std::string> text) override;

    GlobalContentType content() const { return content_; }
    /// Shows that list and reports its selection at once, even when it is empty.
    void setContent(GlobalContentType content);

    /// The five lists, made on first use, by the value of their content type.
    const std::array<XcodeEntityViewController*, 5>& contentControllers();
    XcodeEntityViewController& contentController(GlobalContentType type) {
        return *contentControllers()[static_cast<int>(type)];
    }

    void acceptFirstResponder() override;

private:
    void showContent(GlobalContentType content);

    ProjectsController& projectsController_;
    Preferences& preferences_;
    workspace::Services* workspace_;
    std::shared_ptr<const sidebar::Filter> filter_;
    std::optional<std::string> searchText_;
    GlobalContentType content_ = GlobalContentType::projects;
    std::array<XcodeEntityViewController*, 5> lists_{};
    bool built_ = false;
    QStackedLayout* stack_ = nullptr;
};

} // namespace orvanta::lists
