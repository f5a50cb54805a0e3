#pragma once
// oskview's side of the library's callbacks: the user's dialogs as real
// message boxes and the console dock.

#include <DatabaseFiles.h>
#include <LineQueue.h>
#include <Osk_Model/IConsole.h>
#include <Osk_Model/IUserLiaison.h>

#include <QObject>
#include <QString>

#include <string>
#include <vector>

class QDialog;
class QWidget;

namespace Oskview {

// The path of the built-in sample data (FakeDatabase).
using Waveview::kSamplePath;

// Questions and messages as modal boxes over the window. Tests answer them
// with a subclass, so that no box waits for a click.
class Dialogs : public Osk_Model::IUserLiaison {
public:
    explicit Dialogs(QWidget* parent = nullptr)
        : m_parent(parent) {}
    virtual ~Dialogs() = default;
    void setParent(QWidget* parent) { m_parent = parent; }

    void showMessage(const Osk_Model::StringBase& title,
                     const Osk_Model::StringBase& message) override;
    bool askYesNo(const Osk_Model::StringBase& title,
                  const Osk_Model::StringBase& message) override;
    int askChoice(const Osk_Model::StringBase& title, const Osk_Model::StringBase& message,
                  const Osk_Common::StringArray& choices) override;
    Osk_Model::StringBase askOpenFileName(const Osk_Model::StringBase& title,
                                          const Osk_Model::StringBase& pattern,
                                          const Osk_Model::StringBase& description) override;

protected:
    QWidget* m_parent;  // not owned
};

using Waveview::FileFactory;

// The window's keys and what they do, from lines "KEY<tab>WHAT": a table of
// two columns, the keys aligned in the first, with a Close button.
QDialog* shortcutsDialog(QWidget* parent, const QString& lines);

// The console of the library and of live runs: text from any thread goes to
// the console dock; the interpreter of a run waits on its thread for the
// lines the user types.
class Console : public QObject, public Osk_Model::IConsole {
    Q_OBJECT
public:
    Console();
    virtual ~Console() = default;

    void printText(const Kiv::String& text) override;
    bool readLine(Kiv::String& line) override;  // on the run thread
    void runStarted() override;
    void runEnded() override {}
    void closeInput() override;

    // The GUI's side: a line for the interpreter, which reads it when it
    // asks for its next one; false when no run is going on.
    bool giveLine(const std::string& line);
    // The interpreter waits for a line and none is queued.
    bool isAsking() const;

Q_SIGNALS:
    // Queued to the GUI thread.
    void textArrived(const QString& text);
    void askingChanged(bool asking);

private:
    // Lines are taken from a run's start to the end of its input.
    Waveview::LineQueue m_lines;
};

}  // namespace Oskview
