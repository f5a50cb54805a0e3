#pragma once
// The window's command set, in a Tcl interpreter of its own: typed in the
// console, or run from a script (`oskview --script FILE.tcl`). Each command
// does what a menu or a dialog does; the rows are named by patterns
// ("count*", "/top/u0/*": with a leading "/" the whole name, else the last
// part or the name shown).
//   open FILE                    add PATTERN...            remove PATTERN...
//   select PATTERN...            radix PATTERN R           analog PATTERN [step|linear|off]
//   height PATTERN PX            color PATTERN COLOUR      group NAME PATTERN...
//   divider LABEL [PATTERN]
//   cursor TIME                  zoom FROM TO | zoom fit   marker TIME [LABEL]
//   find PATTERN VALUE [backward]                          signals PATTERN
//   compare FILE                 both PATTERN [on|off]
//   save FILE.wcfg               screenshot FILE.png
//   quit

#include <QString>

#include <memory>
#include <string>
#include <vector>

struct Tcl_Interp;

namespace Osk_Model {
class WVDataObject;
}

namespace Oskview {

class Window;

class Commands {
public:
    explicit Commands(Window& window);
    ~Commands();
    Commands(const Commands&) = delete;
    Commands& operator=(const Commands&) = delete;

    // One line of the console: the result, or the error's message with ok false.
    QString evaluate(const QString& line, bool& ok);
    // Whether the first word of a line is one of the commands.
    bool isCommand(const QString& line) const;
    // Runs a script's commands in order. False with "FILE:LINE: message" in
    // `error` when one fails; the commands after it do not run.
    bool runScript(const QString& path, QString& error);
    // `quit` was given.
    bool quitRequested() const { return m_quit; }

    // The rows whose names match a pattern, top to bottom.
    std::vector<Osk_Model::WVDataObject*> rows(const std::string& pattern) const;
    // The full names of the design's signals that match a pattern, in the
    // design's order.
    std::vector<std::string> signals(const std::string& pattern) const;

    // One command as the interpreter calls it.
    struct Entry;

private:
    void add(const char* name, std::string (Commands::*run)(const std::vector<std::string>&),
             int minWords, int maxWords, const char* usage);

    std::string open(const std::vector<std::string>& words);
    std::string addSignals(const std::vector<std::string>& words);
    std::string remove(const std::vector<std::string>& words);
    std::string select(const std::vector<std::string>& words);
    std::string radix(const std::vector<std::string>& words);
    std::string analog(const std::vector<std::string>& words);
    std::string height(const std::vector<std::string>& words);
    std::string color(const std::vector<std::string>& words);
    std::string group(const std::vector<std::string>& words);
    std::string divider(const std::vector<std::string>& words);
    std::string cursor(const std::vector<std::string>& words);
    std::string zoom(const std::vector<std::string>& words);
    std::string marker(const std::vector<std::string>& words);
    std::string find(const std::vector<std::string>& words);
    std::string listSignals(const std::vector<std::string>& words);
    std::string compare(const std::vector<std::string>& words);
    std::string both(const std::vector<std::string>& words);
    std::string save(const std::vector<std::string>& words);
    std::string screenshot(const std::vector<std::string>& words);
    std::string quit(const std::vector<std::string>& words);

    // The rows of a pattern; an error when none matches.
    std::vector<Osk_Model::WVDataObject*> someRows(const std::string& pattern) const;

    // The interpreter, made on first use.
    Tcl_Interp* interp();

    Window& m_window;
    Tcl_Interp* m_interp = nullptr;
    std::vector<std::unique_ptr<Entry>> m_entries;
    bool m_quit = false;
};

// A command's failure: its message is the command's error.
struct CommandError {
    std::string message;
};

}  // namespace Oskview
