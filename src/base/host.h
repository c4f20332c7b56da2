#pragma once

#include <string_view>

namespace qav {

// Everything the core asks of a window system. The desktop program implements it with
// Qt, the command line with the terminal, tests with a recording fake.
class Host {
public:
    virtual ~Host() = default;

    // An information box with an OK button.
    virtual void showMessage(std::string_view text) = 0;
    // An error box (a failure that stops the operation in hand).
    virtual void showError(std::string_view text) = 0;
    // A question with Yes and No; true for Yes.
    virtual bool askYesNo(std::string_view text) = 0;

    // The progress list of the main window.
    virtual void addProgressLine(std::string_view line) = 0;
    // Empties the progress list (long verbose loads keep it short); hosts without a list
    // ignore it.
    virtual void clearProgressLines() {}
    // Selects the last line of the progress list, which scrolls it into view.
    virtual void selectLastProgressLine() {}
    // The "Status:" label, the "Working With:" label and the count label.
    virtual void setStatus(std::string_view text) = 0;
    virtual void setWorkingWith(std::string_view text) = 0;
    virtual void setCount(std::string_view text) = 0;

    // The progress bar.
    virtual void setProgressMax(long long max) = 0;
    virtual void setProgress(long long position) = 0;
    virtual void advanceProgress(long long step) = 0;

    // Lets pending window messages run; the caller reads the stop flag afterwards.
    virtual void pump() = 0;

    // A result label of the main window, by its object name ("Ent2TotLabel1",
    // "VaultEnt2MatchLabel1" ...), made visible with the text; hosts without it ignore it.
    virtual void showLabel(std::string_view /*name*/, std::string_view /*text*/) {}
    // Shows the loaded-marker picture of application `app` (1..5) after its export loaded.
    virtual void showLoadedMarker(int /*app*/) {}
};

// A host that shows nothing and answers every question No.
class NullHost : public Host {
public:
    void showMessage(std::string_view) override {}
    void showError(std::string_view) override {}
    bool askYesNo(std::string_view) override { return false; }
    void addProgressLine(std::string_view) override {}
    void setStatus(std::string_view) override {}
    void setWorkingWith(std::string_view) override {}
    void setCount(std::string_view) override {}
    void setProgressMax(long long) override {}
    void setProgress(long long) override {}
    void advanceProgress(long long) override {}
    void pump() override {}
};

}  // namespace qav
