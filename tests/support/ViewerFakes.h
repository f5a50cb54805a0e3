/*
 * Recording fakes for the viewer-facing interfaces that the model talks to: a console, a user
 * liaison, a file factory and an event observer. Each one keeps its calls in public members so a
 * test can inspect them afterwards. The liaison answers questions from queues that the test fills
 * before the model asks. When a queue is empty it gives a fixed fallback. The file factory opens
 * simulation files through the real static database. Printed text, questions and events are
 * recorded under a mutex.
 */
#pragma once
// Recording stand-ins for the viewer's side of the library: console, dialogs,
// file factory and event observer. The data side in tests is always real.

#include <Osk_Common/Event.h>
#include <Osk_Common/Observer.h>
#include <Osk_Model/IConsole.h>
#include <Osk_Model/IDatabase.h>
#include <Osk_Model/IUserLiaison.h>
#include <Osk_Model/StaticDatabase.h>
#include <Osk_Model/ZAdiFileFactory.h>
#include <Tolvan/Exceptions.h>

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace OskTest {

using Osk_Model::StringBase;

// Collects everything printed.
class RecordingConsole : public Osk_Model::IConsole {
public:
    void printText(const StringBase& text) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        lines.push_back(text.str());
    }
    void runStarted() override { ++started; }
    void runEnded() override { ++ended; }
    // Joins the lines with nothing between them, so printed text has to carry its own line breaks
    // to stay apart.
    std::string all() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::string text;
        for (const auto& line : lines)
            text += line;
        return text;
    }

    std::vector<std::string> lines;
    int started = 0;
    int ended = 0;

private:
    mutable std::mutex m_mutex;
};

// Answers questions from queues and records them as "title|message".
class RecordingLiaison : public Osk_Model::IUserLiaison {
public:
    virtual ~RecordingLiaison() = default;
    void showMessage(const StringBase& title, const StringBase& message) override {
        record("message", title, message);
    }
    bool askYesNo(const StringBase& title, const StringBase& message) override {
        record("yesno", title, message);
        return pop(yesNo, true);
    }
    int askChoice(const StringBase& title, const StringBase& message,
                  const Osk_Common::StringArray&) override {
        record("choice", title, message);
        return pop(choices, 0);
    }
    StringBase askOpenFileName(const StringBase& title, const StringBase& pattern,
                               const StringBase& description) override {
        // The pattern and description share the message slot, so an entry reads "open|T|P|D" for
        // title T, pattern P and description D.
        record("open", title, pattern.str() + "|" + description.str());
        return StringBase(pop(fileNames, std::string()));
    }

    std::vector<std::string> asked;
    std::deque<bool> yesNo;
    std::deque<int> choices;
    std::deque<std::string> fileNames;

private:
    void record(const char* kind, const StringBase& title, const StringBase& message) {
        std::lock_guard<std::mutex> lock(m_mutex);
        asked.push_back(std::string(kind) + "|" + title.str() + "|" + message.str());
    }
    // Hands out queued answers in the order they were pushed. An empty queue yields the fallback,
    // so a test that queues nothing gets yes, choice 0 and an empty file name.
    template <typename T> T pop(std::deque<T>& queue, T fallback) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (queue.empty())
            return fallback;
        T value = queue.front();
        queue.pop_front();
        return value;
    }
    std::mutex m_mutex;
};

// Opens result files for real; records what it was asked.
class RecordingFileFactory : public Osk_Model::ZAdiFileFactory {
public:
    virtual ~RecordingFileFactory() = default;
    // Only records the name; no wave configuration is created or opened.
    void createWaveConfiguration(const StringBase& name, bool) override {
        created.push_back(name.str());
    }
    void openWaveConfiguration(const StringBase& path, bool) override {
        opened.push_back(path.str());
    }
    Osk_Model::IDatabase* openSimulation(const StringBase& path, const Osk_Model::TopModuleList*,
                                         bool) override {
        simulations.push_back(path.str());
        // The path is recorded before the attempt, so failed opens appear in simulations too. An
        // open failure becomes a null database instead of an exception.
        try {
            return Osk_Model::StaticDatabase::getInstance(path);
        } catch (const Orvo::OpenException&) {
            return nullptr;
        }
    }

    std::vector<std::string> created;
    std::vector<std::string> opened;
    std::vector<std::string> simulations;
};

// Records the dynamic type names of the events it receives.
class EventLog : public Osk_Common::Observer {
public:
    bool update(const Osk_Common::Event* event) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        events.push_back(event);
        // Without a describe function each name is empty, which keeps names and events the same
        // length.
        names.push_back(describe ? describe(event) : std::string());
        return answer;
    }
    std::function<std::string(const Osk_Common::Event*)> describe;
    std::vector<const Osk_Common::Event*> events;  // only valid during delivery
    std::vector<std::string> names;
    bool answer = true;

private:
    std::mutex m_mutex;
};

}  // namespace OskTest
