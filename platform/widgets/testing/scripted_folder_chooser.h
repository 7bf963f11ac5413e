// A folder chooser for tests: it answers from a script and records what it was asked.
#pragma once

#include "platform/widgets/folder_chooser.h"

#include <deque>
#include <vector>

namespace widgets::testing {

class ScriptedFolderChooser final : public FolderChooser {
public:
    /// The answers, first to last; none stands for a cancelled dialog. When they run out, every
    /// further request is cancelled.
    std::deque<std::optional<files::Path>> answers;
    /// Every request, in order, with the window it was made for.
    struct Asked {
        QWidget* window;
        FolderRequest request;
    };
    std::vector<Asked> asked;

    std::optional<files::Path> chooseFolder(QWidget* window, const FolderRequest& request) override {
        asked.push_back({window, request});
        if (answers.empty())
            return std::nullopt;
        std::optional<files::Path> answer = std::move(answers.front());
        answers.pop_front();
        return answer;
    }
};

} // namespace widgets::testing
