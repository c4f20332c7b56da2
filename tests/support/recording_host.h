/*
 * Stands in for the user interface in tests. Each Host call is appended to a public vector or
 * counted, and a test reads these afterwards. Yes/No questions take answers from the front of the
 * queue. Progress holds the last value set plus any later advances.
 */
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/host.h"

namespace qav::test {

// Records everything the core shows; questions are answered from a queue (No when empty).
class RecordingHost : public Host {
public:
    std::vector<std::string> messages;   // information boxes
    std::vector<std::string> errors;     // error boxes
    std::vector<std::string> questions;  // Yes/No questions asked
    std::vector<bool> answers;           // answers given, front first
    std::vector<std::string> progressLines;
    int progressClears = 0;
    std::vector<std::string> statuses;
    std::vector<std::string> workingWith;
    std::vector<std::string> counts;
    long long progressMax = 0;
    long long progress = 0;
    int pumps = 0;
    std::function<void()> onPump;  // lets a test press Stop during a run
    // Result labels shown: object name, text.
    std::vector<std::pair<std::string, std::string>> labels;
    std::vector<int> loadedMarkers;

    void showMessage(std::string_view t) override { messages.emplace_back(t); }
    void showError(std::string_view t) override { errors.emplace_back(t); }
    bool askYesNo(std::string_view t) override {
        questions.emplace_back(t);
        // The question is recorded before the answer is chosen, so a test sees every question,
        // including those answered No by default.
        if (answers.empty()) return false;
        bool a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
    void addProgressLine(std::string_view l) override { progressLines.emplace_back(l); }
    // Clears are counted as well, because a cleared list alone cannot show that a clear happened.
    void clearProgressLines() override {
        progressLines.clear();
        ++progressClears;
    }
    void setStatus(std::string_view t) override { statuses.emplace_back(t); }
    void setWorkingWith(std::string_view t) override { workingWith.emplace_back(t); }
    void setCount(std::string_view t) override { counts.emplace_back(t); }
    void setProgressMax(long long m) override { progressMax = m; }
    void setProgress(long long p) override { progress = p; }
    // Adds to the current value; a later setProgress replaces the total.
    void advanceProgress(long long s) override { progress += s; }
    void showLabel(std::string_view name, std::string_view text) override {
        labels.emplace_back(name, text);
    }
    void showLoadedMarker(int app) override { loadedMarkers.push_back(app); }
    // The count is raised before onPump runs, so a hook that reads pumps sees the current call
    // included.
    void pump() override {
        ++pumps;
        if (onPump) onPump();
    }
};

}  // namespace qav::test
