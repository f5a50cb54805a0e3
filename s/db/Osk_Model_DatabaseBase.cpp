#include <Osk_Model/DatabaseBase.h>

#include "db/Osk_Model_DatabaseBaseImp.h"

#include <Osk_Model/DatabaseLock.h>
#include <Tolvan/Exceptions.h>
#include <Tolvan/IDataObj.h>
#include <Tolvan/IReader.h>

#include <boost/filesystem/fstream.hpp>

#include <algorithm>

#include <string>

namespace Osk_Model {

namespace {

constexpr char kComponent[] = "Simulator";
constexpr char kSourceFile[] = "Osk_Model_DatabaseBase";
constexpr char kRevision[] = "$Revision: 1.3 $";
constexpr int kWrongExtensionLine = 57;  // part of the exception users see
constexpr char kWrongExtension[] = "The simulation file has the wrong file extension";
constexpr char kDatabaseExtension[] = ".wdb";
constexpr char kClientPathFileName[] = "clients";
constexpr char kClientPathFileExtension[] = ".orvorefwvs";

using ScopedLock = Osk_Common::SynchronizedObject::ScopedLock;

// The part of the last name from its last dot, dot included; empty without a dot.
std::string lastExtension(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < nameStart)
        return std::string();
    return path.substr(dot);
}

// The list mutexes of a database as they are when the order lock is taken,
// locked. The set is known at run time only: outside the analysis.
std::vector<Mutex*> lockListMutexes(const DatabaseBase& db) OSK_NO_THREAD_SAFETY_ANALYSIS {
    std::vector<Mutex*> locked = DatabaseBaseImp::of(db).listMutexes;
    for (Mutex* m : locked)
        m->lock();
    return locked;
}

}  // namespace

void DatabaseBaseImp::joinList(IDatabase& db, Mutex& listMutex) {
    auto* base = dynamic_cast<DatabaseBase*>(&db);
    if (!base)
        return;
    std::vector<Mutex*>& lists = base->m_imp->listMutexes;
    const auto at = std::lower_bound(lists.begin(), lists.end(), &listMutex);
    if (at == lists.end() || *at != &listMutex)
        lists.insert(at, &listMutex);
}

void DatabaseBaseImp::leaveList(IDatabase& db, Mutex& listMutex) {
    auto* base = dynamic_cast<DatabaseBase*>(&db);
    if (!base)
        return;
    std::vector<Mutex*>& lists = base->m_imp->listMutexes;
    lists.erase(std::remove(lists.begin(), lists.end(), &listMutex), lists.end());
}

// Outside the analysis: the list mutexes are known at run time only.
DatabaseEventLocks::DatabaseEventLocks(const DatabaseBase& db) OSK_NO_THREAD_SAFETY_ANALYSIS
    : m_order(),
      m_lists(lockListMutexes(db)),
      m_own(db.getMutex()) {
}

DatabaseEventLocks::~DatabaseEventLocks() OSK_NO_THREAD_SAFETY_ANALYSIS {
    m_own.unlock();
    for (auto it = m_lists.rbegin(); it != m_lists.rend(); ++it)
        (*it)->unlock();
}

DatabaseBase::DatabaseBase(const StringBase& path)
    : m_imp(std::make_unique<DatabaseBaseImp>(path)) {
    // Byte comparison: "x.WDB" is refused too.
    if (lastExtension(m_imp->path.string()) != kDatabaseExtension)
        throw Orvo::OpenException(kComponent, kSourceFile, kRevision, kWrongExtensionLine,
                                  kWrongExtension);
}

DatabaseBase::~DatabaseBase() = default;

void DatabaseBase::initializeFromReader() {
    Osk_Common::StringArray names;
    const Tolvan::IReader* reader = getReader();
    const Tolvan::IScope* top = reader ? reader->getTopScope() : nullptr;
    const int count = top ? top->getNumChildren() : 0;
    for (int i = 0; i < count; ++i) {
        if (const Tolvan::IScope* module = top->getChild(i))
            names.add(module->getName());
    }
    ScopedLock lock(getMutex());
    m_imp->topModules = TopModuleList(names);
    m_imp->name = m_imp->topModules.getName();  // no event: nobody observes us yet
}

bool DatabaseBase::sendEventLocked(const DatabaseEvent& event) const {
    return m_imp->sendLocked(*this, event);
}

bool DatabaseBase::mustDeleteLocked() const {
    return m_imp->mustDeleteLocked();
}

StringBase DatabaseBase::getName() {
    ScopedLock lock(getMutex());
    return m_imp->name;
}

void DatabaseBase::setName(const StringBase& name) {
    bool mustDelete = false;
    {
        const DatabaseEventLocks locks(*this);
        m_imp->name = name;
        const NameChangedEvent event(this, m_imp->name);  // sent under our lock
        m_imp->sendLocked(*this, event);
        mustDelete = m_imp->mustDeleteLocked();
    }
    if (mustDelete)  // an observer closed us during the delivery
        delete this;
}

StringBase DatabaseBase::getPath() {
    ScopedLock lock(getMutex());
    return StringBase(m_imp->path.string());
}

const TopModuleList& DatabaseBase::getTopModuleList() const {
    ScopedLock lock(getMutex());
    return m_imp->topModules;
}

void DatabaseBase::connectClient(IClient& client) {
    ScopedLock lock(getMutex());
    m_imp->clients.add(&client);
}

void DatabaseBase::disconnectClient(IClient& client) {
    ScopedLock lock(getMutex());
    m_imp->clients.remove(&client);
}

void DatabaseBase::close() {
    bool mustDelete = false;
    {
        // Observers of both events run under these locks and may call back.
        const DatabaseEventLocks locks(*this);
        // A close asked for while one is under way on this thread (from an
        // observer of its events) is part of that one.
        if (m_imp->closing)
            return;
        m_imp->closing = true;
        const BeforeCloseEvent before(this);
        if (m_imp->sendLocked(*this, before)) {
            m_imp->closed = true;
            const CloseEvent event(this);
            m_imp->sendLocked(*this, event);
        } else {
            m_imp->closing = false;  // refused: stays open
        }
        mustDelete = m_imp->mustDeleteLocked();
    }
    if (mustDelete)
        delete this;
}

void DatabaseBase::updateLatestTime() {
}

int64_t DatabaseBase::getLatestTime() const {
    ScopedLock lock(getMutex());
    const Tolvan::IReader* reader = getReader();
    return reader ? reader->getLatestTime() : 0;
}

Tolvan::ISimulationControl* DatabaseBase::getSimulationControl() const {
    return nullptr;
}

int DatabaseBase::getNumClients() const {
    ScopedLock lock(getMutex());
    return m_imp->clients.getSize();
}

IDatabase::IClient* DatabaseBase::getClient(int index) const {
    ScopedLock lock(getMutex());
    return m_imp->clients.getAt(index);
}

StringBase DatabaseBase::getPathBase() const {
    ScopedLock lock(getMutex());
    return StringBase(m_imp->path.parent_path().string());
}

void DatabaseBase::setPath(const StringBase& path) {
    ScopedLock lock(getMutex());
    m_imp->path = boost::filesystem::path(path.str());
}

void DatabaseBase::setTopModuleList(const TopModuleList& topModules) {
    ScopedLock lock(getMutex());
    m_imp->topModules = topModules;
}

void DatabaseBase::readClientPathFile(Osk_Common::StringArray& out) const {
    ScopedLock lock(getMutex());
    const boost::filesystem::path file =
        m_imp->path.parent_path() / (std::string(kClientPathFileName) + kClientPathFileExtension);
    boost::filesystem::ifstream in(file, std::ios::in | std::ios::binary);
    if (!in)
        return;  // no client path file: nothing to report
    out.clear();
    // One string per line; the newline goes, a carriage return stays.
    std::string line;
    while (std::getline(in, line))
        out.add(StringBase(line));
}

}  // namespace Osk_Model
