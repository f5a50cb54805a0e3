// wave_summary: opens a result file (".wdb") through a database list, builds a
// wave window's model with the signals named on the command line, prints their
// transitions between two times and saves the window as a ".wcfg" file.
//
//   wave_summary RESULT.wdb FROM TO OUT.wcfg SIGNAL...
//   wave_summary counter.wdb "0 ns" "60 ns" counter.wcfg /top/clk /top/count

#include <Osk_Model/DatabaseList.h>
#include <Osk_Model/DbRefList.h>
#include <Osk_Model/IConsole.h>
#include <Osk_Model/IDatabase.h>
#include <Osk_Model/IUserLiaison.h>
#include <Osk_Model/Model.h>
#include <Osk_Model/StaticDatabase.h>
#include <Osk_Model/TimeParser.h>
#include <Osk_Model/Version.h>
#include <Osk_Model/WVDataObject.h>
#include <Osk_Model/ZAdiFileFactory.h>
#include <Tolvan/Exceptions.h>
#include <Tolvan/Value.h>

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

using Osk_Model::StringBase;

namespace {

// Warnings of the model (signals not found, ...) go to standard error.
class Console : public Osk_Model::IConsole {
public:
    void printText(const Kiv::String& text) override { std::cerr << text.str(); }
    void runStarted() override {}
    void runEnded() override {}
};

// A program without dialogs: every question is declined.
class NoDialogs : public Osk_Model::IUserLiaison {
public:
    void showMessage(const StringBase& title, const StringBase& message) override {
        std::cerr << title.str() << ": " << message.str() << "\n";
    }
    bool askYesNo(const StringBase&, const StringBase&) override { return false; }
    int askChoice(const StringBase&, const StringBase&, const Osk_Common::StringArray&) override {
        return -1;
    }
    StringBase askOpenFileName(const StringBase&, const StringBase&, const StringBase&) override {
        return StringBase();
    }
};

// How the database list opens a file it does not know: as a result file.
class ResultFiles : public Osk_Model::ZAdiFileFactory {
public:
    void createWaveConfiguration(const StringBase&, bool) override {}
    void openWaveConfiguration(const StringBase&, bool) override {}
    Osk_Model::IDatabase* openSimulation(const StringBase& path, const Osk_Model::TopModuleList*,
                                         bool) override {
        try {
            return Osk_Model::StaticDatabase::getInstance(path);
        } catch (const Orvo::OpenException& e) {
            std::cerr << "wave_summary: cannot open " << path.str() << ": " << e.getReason()
                      << "\n";
            return nullptr;
        }
    }
};

// A time in femtoseconds in the largest unit that shows it exactly: "15 ns".
std::string timeText(int64_t fs) {
    static const char* const kUnits[] = {"fs", "ps", "ns", "us", "ms", "s"};
    if (fs == 0)
        return "0";
    int unit = 0;
    while (unit < 5 && fs % 1000 == 0) {
        fs /= 1000;
        ++unit;
    }
    return std::to_string(fs) + " " + kUnits[unit];
}

std::string valueText(const Tolvan::Value& value) {
    if (value.getKind() == Tolvan::Value::Logic)
        return std::string(1, value.getLogic());
    return value.getString();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::cerr << "usage: wave_summary RESULT.wdb FROM TO OUT.wcfg SIGNAL...\n"
                  << "(Osk_Model " << Osk_Model::Version::getString() << ")\n";
        return 2;
    }
    // Absolute, so that the saved configuration finds its database from anywhere.
    const StringBase resultPath(std::filesystem::absolute(argv[1]).lexically_normal().string());
    const StringBase wcfgPath(argv[4]);
    int64_t from = 0;
    int64_t to = 0;
    try {
        const Osk_Model::TimeParser parser;
        from = parser.parse(StringBase(argv[2]));
        to = parser.parse(StringBase(argv[3]));
    } catch (const Osk_Model::TimeParser::BadFormatException& e) {
        std::cerr << "wave_summary: " << e.getMessage().str() << "\n";
        return 2;
    }

    // The database list lives as long as the program; it owns no database.
    Console console;
    NoDialogs dialogs;
    ResultFiles files;
    Osk_Model::DatabaseList databases(files, dialogs);
    Osk_Model::IDatabase* database = databases.getDatabaseByPath(resultPath, false);
    if (!database)
        return 1;

    int status = 0;
    {
        // One model per wave window; its automatic reference connects to the
        // active database, the one just opened.
        Osk_Model::Model model(databases, console);
        model.getDbRefList().getAutoDbRef();

        std::vector<Osk_Model::WVDataObject*> rows;
        for (int i = 5; i < argc; ++i) {
            const int id = model.createWVObject(StringBase(argv[i]));
            if (id < 0) {
                std::cerr << "wave_summary: no signal " << argv[i] << "\n";
                status = 1;
                continue;
            }
            rows.push_back(model.getWVDataObject(id));
        }
        // A null reference object appends the rows to the top of the tree.
        model.addWVObject(rows, nullptr, 0);

        const Tolvan::ValueFormat hex(Tolvan::RadixHexadecimal, 0, false);
        for (const Osk_Model::WVDataObject* row : rows) {
            std::vector<Tolvan::Transition> transitions;
            model.getTransitions(row, from, to, 1, hex, transitions);
            std::cout << row->getName().str() << ": " << transitions.size() << " transitions\n";
            for (const Tolvan::Transition& t : transitions)
                std::cout << "  " << timeText(t.time) << "  " << valueText(t.value) << "\n";
        }

        if (!model.write(wcfgPath)) {
            std::cerr << "wave_summary: cannot write " << wcfgPath.str() << "\n";
            status = 1;
        } else {
            std::cout << "wrote " << wcfgPath.str() << "\n";
        }
    }  // the model goes first: its references leave the database

    database->close();
    return status;
}
