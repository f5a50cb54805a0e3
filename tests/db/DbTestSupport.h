/*
 * Test doubles for the viewer side of the databases: a user liaison that answers dialogs from
 * scripted queues, a file factory that hands out queued databases, and an observer that turns each
 * event into one text line. Each double records what happened as strings, with fields joined by
 * "|", so a test can compare whole call lists. The factory and the observer lock their own mutex
 * around every record and read, while the liaison does not lock. writeResultFile builds a small
 * result file through the writer: it declares the scopes and signals first, then the samples, then
 * the latest time, and finishes last.
 */
#pragma once
// The viewer's side of the databases, recorded: dialogs, file opening and
// observers. Tests check the call lists.

#include <Osk_Common/Observer.h>
#include <Osk_Model/IDatabase.h>
#include <Osk_Model/IDatabaseList.h>
#include <Osk_Model/IDbRef.h>
#include <Osk_Model/IUserLiaison.h>
#include <Osk_Model/ZAdiFileFactory.h>
#include <Tolvan/WdbWriter.h>

#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace dbtest {

using Osk_Model::StringBase;

// Answers from scripted queues; an empty queue answers "cancel".
class RecordingLiaison : public Osk_Model::IUserLiaison {
public:
    virtual ~RecordingLiaison() = default;
    void showMessage(const StringBase& title, const StringBase& message) override {
        calls.push_back("showMessage|" + title.str() + "|" + message.str());
    }
    bool askYesNo(const StringBase& title, const StringBase& message) override {
        calls.push_back("askYesNo|" + title.str() + "|" + message.str());
        // An empty queue answers no (false).
        return pop(yesNo, false);
    }
    int askChoice(const StringBase& title, const StringBase& message,
                  const Osk_Common::StringArray& labels) override {
        std::string call = "askChoice|" + title.str() + "|" + message.str();
        // Labels are appended in order, so labels "A" and "B" give "askChoice|T|M|A|B".
        for (const StringBase& label : labels)
            call += "|" + label.str();
        calls.push_back(call);
        // With no choice queued the answer is -1.
        return pop(choices, -1);
    }
    StringBase askOpenFileName(const StringBase& title, const StringBase& pattern,
                               const StringBase& description) override {
        calls.push_back("askOpenFileName|" + title.str() + "|" + pattern.str() + "|" +
                        description.str());
        // With no file name queued the answer is an empty name.
        return StringBase(pop(fileNames, std::string()));
    }

    // Tests push answers before the code under test asks; each question takes the front answer.
    std::deque<bool> yesNo;
    std::deque<int> choices;
    std::deque<std::string> fileNames;
    // Unlike the factory's list, this one is not guarded by a mutex.
    std::vector<std::string> calls;

private:
    // Leaves the queue untouched when it is empty, and otherwise answers in first-in, first-out
    // order.
    template <typename T> static T pop(std::deque<T>& queue, T fallback) {
        if (queue.empty())
            return fallback;
        T value = queue.front();
        queue.pop_front();
        return value;
    }
};

// Hands out the databases queued by the test, null once the queue is empty.
class RecordingFactory : public Osk_Model::ZAdiFileFactory {
public:
    virtual ~RecordingFactory() = default;
    void createWaveConfiguration(const StringBase& name, bool flag) override {
        record("createWaveConfiguration|" + name.str() + "|" + (flag ? "true" : "false"));
    }
    void openWaveConfiguration(const StringBase& path, bool flag) override {
        record("openWaveConfiguration|" + path.str() + "|" + (flag ? "true" : "false"));
    }
    Osk_Model::IDatabase* openSimulation(const StringBase& path,
                                         const Osk_Model::TopModuleList* topModules,
                                         bool flag) override {
        // Records only whether a module list was passed, not what it holds.
        record("openSimulation|" + path.str() + "|" + (topModules ? "modules" : "null") + "|" +
               (flag ? "true" : "false"));
        // record has already released the lock, so the two locks never nest.
        std::lock_guard<std::mutex> lock(mutex);
        if (databases.empty())
            return nullptr;
        // Databases are handed out in queue order; the factory does not own them.
        Osk_Model::IDatabase* db = databases.front();
        databases.pop_front();
        return db;
    }

    // Returns a copy taken under the lock, so reading never races with a recording thread.
    std::vector<std::string> getCalls() const {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }

    std::deque<Osk_Model::IDatabase*> databases;  // not owned

private:
    void record(const std::string& call) {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back(call);
    }
    // Mutable so that the const getCalls can lock it.
    mutable std::mutex mutex;
    std::vector<std::string> calls;
};

// One line per event, made while the event is delivered (its database may be
// gone right after). Safe to attach to subjects on several threads.
class RecordingObserver : public Osk_Common::Observer {
public:
    bool update(const Osk_Common::Event* event) override {
        // The line is built before the lock is taken, while the event and its database are still
        // valid.
        std::string line = describe(event);
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(line);
        // The reply given to the subject is whatever the test set in answer, true by default.
        return answer;
    }

    std::vector<std::string> getLines() const {
        std::lock_guard<std::mutex> lock(mutex);
        return lines;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex);
        lines.clear();
    }

    // A null database is written as "null".
    static std::string name(Osk_Model::IDatabase* db) { return db ? db->getName().str() : "null"; }

    static std::string describe(const Osk_Common::Event* event) {
        using Osk_Model::IDatabase;
        using Osk_Model::IDatabaseList;
        using Osk_Model::IDbRef;
        // Checked first, so a name change reports the new name.
        if (const auto* e = dynamic_cast<const IDatabase::NameChangedEvent*>(event))
            return "NameChanged " + e->getName().str();
        if (const auto* e = dynamic_cast<const IDatabase::DatabaseEvent*>(event)) {
            // The table is indexed by the event type value, so the names must follow that order;
            // for example, a ConvertedToStatic event on database top gives "ConvertedToStatic
            // top".
            static const char* const kTypes[] = {"BeforeClose", "Close", "NameChanged",
                                                 "ConvertedToStatic"};
            return std::string(kTypes[e->getEventType()]) + " " + name(e->getDatabase());
        }
        if (const auto* e = dynamic_cast<const IDatabaseList::DatabaseEventEvent*>(event))
            return "Forwarded " + describe(e->getDatabaseEvent());
        if (const auto* e = dynamic_cast<const IDatabaseList::DatabaseAddedEvent*>(event))
            return "Added " + name(e->getDatabase());
        if (const auto* e = dynamic_cast<const IDatabaseList::DatabaseActivatedEvent*>(event))
            return "Activated " + name(e->getPreviousDatabase()) + " -> " +
                   name(e->getActiveDatabase());
        if (const auto* e = dynamic_cast<const IDbRef::Event*>(event)) {
            static const char* const kTypes[] = {"DbConnected", "DbDisconnected",
                                                 "ConnectTypeChanged"};
            // The reference is identified by its numeric id, for example "DbConnected 1".
            return std::string(kTypes[e->getEventType()]) + " " +
                   std::to_string(e->getDbRef()->getId());
        }
        // Any other event gives "unknown".
        return "unknown";
    }

    bool answer = true;

private:
    mutable std::mutex mutex;
    std::vector<std::string> lines;
};

// Writes a small result file whose top modules are `modules`, in that order,
// each with one clock toggling every 10 ns up to `latest` femtoseconds.
inline void writeResultFile(const std::string& path, const std::vector<std::string>& modules,
                            int64_t latest = 100000000) {
    Tolvan::WdbWriter writer(path);
    writer.setPrecision(3);
    const Tolvan::WdbWriter::TypeId logic = writer.logicType();
    std::vector<Tolvan::WdbWriter::SignalId> clocks;
    // Each module gets its own scope holding one clk, in the order given.
    for (const std::string& module : modules) {
        writer.beginScope(module);
        clocks.push_back(writer.addSignal("clk", logic));
        writer.endScope();
    }
    // With the default latest of 100000000, t runs 0, 10000000, … 100000000, which is 11 samples
    // per clock; (t / 10000000) % 2 gives "0" at 0, "1" at 10000000 and "0" at 20000000.
    for (int64_t t = 0; t <= latest; t += 10000000) {
        for (Tolvan::WdbWriter::SignalId clk : clocks)
            writer.appendLogic(clk, t, (t / 10000000) % 2 ? "1" : "0");
    }
    writer.setLatestTime(latest);
    // finish is called last, after the latest time is set.
    writer.finish();
}

}  // namespace dbtest
