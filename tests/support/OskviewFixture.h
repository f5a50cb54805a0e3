#pragma once
// What the window's tests share: one QApplication on the offscreen platform,
// dialogs that never wait for a click, and a window shown as a user sees it.

#include "OskviewDialogs.h"
#include "OskviewWindow.h"

#include <QApplication>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace OskTest {

// Answers every question "yes", cancels every choice and keeps every message
// instead of a box.
class RecordingDialogs : public Oskview::Dialogs {
public:
    explicit RecordingDialogs(std::vector<std::string>& messages)
        : m_messages(messages) {}
    virtual ~RecordingDialogs() = default;
    void showMessage(const Osk_Model::StringBase&, const Osk_Model::StringBase& message) override {
        m_messages.push_back(message.str());
    }
    bool askYesNo(const Osk_Model::StringBase&, const Osk_Model::StringBase&) override {
        return true;
    }
    int askChoice(const Osk_Model::StringBase&, const Osk_Model::StringBase&,
                  const Osk_Common::StringArray& choices) override {
        return choices.getSize();
    }

private:
    std::vector<std::string>& m_messages;
};

// The application of every window of the test program, made by the first
// suite that asks; it lives as long as the program.
inline void startApplication() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "oskview_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
}

// A window of 1200 by 700 pixels, shown and active; its messages go to `messages`.
// Null when it does not become active.
inline std::unique_ptr<Oskview::Window> shownWindow(std::vector<std::string>& messages) {
    auto window = std::make_unique<Oskview::Window>(std::make_unique<RecordingDialogs>(messages));
    window->resize(1200, 700);
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window.get()))
        return nullptr;
    return window;
}

}  // namespace OskTest
