#include <Osk_Model/ConfigurationWriter.h>

#include <Osk_Common/OutStream.h>
#include <Osk_Common/StringMap.h>
#include <Osk_Common/XmlWriter.h>
#include <Osk_Model/Configuration.h>
#include <Osk_Model/DbRefList.h>
#include <Osk_Model/IDbRef.h>
#include <Osk_Model/Marker.h>
#include <Osk_Model/TopModuleList.h>
#include <Osk_Model/WVBridgeData.h>
#include <Osk_Model/WVCompound.h>
#include <Osk_Model/WVObjectXMLWriterVisitor.h>

#include "Osk_Model_XmlText.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Osk_Model {

namespace {

void writeReferences(Osk_Common::XmlWriter& xml, const DbRefList& references) {
    xml.writeOpenTag("db_ref_list");
    for (int i = 0; i < references.getNumDbRefs(); ++i) {
        IDbRef* ref = references.getDbRef(i);
        if (!ref)
            continue;
        Osk_Common::StringMap attributes;
        attributes.add("id", StringBase::doFormat("%d", ref->getId()));
        attributes.add("type", ref->isAuto() ? "auto" : "fixed");
        attributes.add("path", xmlText(ref->getPath()));
        xml.writeOpenTag("db_ref", attributes);
        xml.writeOpenTag("top_modules");
        for (const StringBase& name : ref->getTopModuleList().getModuleNamesList()) {
            Osk_Common::StringMap module;
            module.add("name", xmlText(name));
            xml.writeAtomTag("top_module", module);
        }
        xml.writeCloseTag("top_modules");
        xml.writeCloseTag("db_ref");
    }
    xml.writeCloseTag("db_ref_list");
}

void writeSize(Osk_Common::XmlWriter& xml, int size) {
    Osk_Common::StringMap attributes;
    attributes.add("size", StringBase::doFormat("%d", size));
    xml.writeAtomTag("WVObjectSize", attributes);
}

void writeDocument(Osk_Common::OutStream& out, const Configuration& configuration,
                   const DbRefList& references) {
    Osk_Common::XmlWriter xml(&out);
    xml.writeRaw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    xml.writeOpenTag("wave_config");
    xml.writeOpenTag("wave_state");
    xml.writeCloseTag("wave_state");
    writeReferences(xml, references);
    writeSize(xml, configuration.getSize());
    const Osk_Common::PtrArray<Marker*>& markers = configuration.getMarkers();
    if (!markers.isEmpty()) {
        xml.writeOpenTag("wave_markers");
        for (const Marker* marker : markers) {
            if (!marker)
                continue;
            Osk_Common::StringMap attributes;
            attributes.add("time", marker->getTimeStr());
            attributes.add("label", xmlText(marker->getLabel()));
            xml.writeAtomTag("marker", attributes);
        }
        xml.writeCloseTag("wave_markers");
    }
    WVObjectXMLWriterVisitor visitor(xml);
    for (int i = 0; i < configuration.getSize(); ++i) {
        if (WVDataObject* obj = configuration.getAt(i))
            obj->accept(visitor);
    }
    xml.writeCloseTag("wave_config");
}

// The references of the object and of every object inside it: a group's
// signals must land on their own database when the text is read elsewhere.
// Array elements not made yet are not made here.
void importReferences(DbRefList& references, WVDataObject* obj) {
    if (!obj)
        return;
    auto* bridge = dynamic_cast<WVBridgeData*>(obj);
    if (bridge && bridge->getDbRef())
        references.importDbRef(bridge->getDbRef(), true);
    if (auto* compound = dynamic_cast<WVCompound*>(obj)) {
        for (int i = 0; i < compound->WVCompound::getSize(); ++i)
            importReferences(references, compound->WVCompound::getAt(i));
    }
}

// A file written under a name of its own beside the one it is to replace,
// and renamed over it only once everything is on disk. Removed unless
// committed.
class TemporaryFile : public Osk_Common::OutStream {
public:
    // Made with the permissions a new file gets, or those of `target` when it
    // exists; never through a link or over an existing file.
    explicit TemporaryFile(const std::string& target)
        : m_target(target) {
        static std::atomic<unsigned> counter{0};
        for (int attempt = 0; attempt < 100; ++attempt) {
            m_path =
                target + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
            const int fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0) {
                if (errno == EEXIST)
                    continue;
                break;
            }
            struct stat existing;
            if (::stat(target.c_str(), &existing) == 0)
                ::fchmod(fd, existing.st_mode & 07777);
            m_file = ::fdopen(fd, "wb");
            if (!m_file) {
                ::close(fd);
                std::remove(m_path.c_str());
            }
            break;
        }
        if (!m_file)
            m_path.clear();
    }
    ~TemporaryFile() override {
        if (m_file)
            std::fclose(m_file);
        if (!m_path.empty())
            std::remove(m_path.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool isOpen() const { return m_file != nullptr; }
    void write(const char* data, std::size_t length) override {
        if (!m_file || (length > 0 && std::fwrite(data, 1, length, m_file) != length))
            m_good = false;
    }
    using Osk_Common::OutStream::write;
    bool isGood() const override { return m_file && m_good; }

    // Flushes to disk and puts the file in the target's place; false, with
    // the target untouched, when any of it failed.
    bool commit() {
        if (!m_file)
            return false;
        bool good = m_good && std::fflush(m_file) == 0 && ::fsync(::fileno(m_file)) == 0;
        good = std::fclose(m_file) == 0 && good;
        m_file = nullptr;
        if (!good || std::rename(m_path.c_str(), m_target.c_str()) != 0)
            return false;
        m_path.clear();
        return true;
    }

private:
    std::string m_target;
    std::string m_path;           // empty once renamed, or when nothing was made
    std::FILE* m_file = nullptr;  // owned
    bool m_good = true;
};

// The file that saving to `path` must replace: a link is followed, so that
// the file it names is saved and the link stays.
std::string targetOf(const std::string& path) {
    struct stat link;
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
        return path;
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return path;  // a dangling link is replaced
    std::string target(resolved);
    std::free(resolved);
    return target;
}

}  // namespace

bool ConfigurationWriter::Write(const Configuration* configuration, const DbRefList& references,
                                const StringBase& path) {
    if (!configuration || path.IsEmpty())
        return false;
    const std::string target = targetOf(path.str());
    struct stat existing;
    if (::stat(target.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        // A device or a pipe is written to as it is; a folder fails to open.
        Osk_Common::TextFileOutStream out(target.c_str());
        if (!out.isOpen())
            return false;
        writeDocument(out, *configuration, references);
        return out.close();
    }
    // A file that may not be written is not replaced either.
    if (::access(target.c_str(), F_OK) == 0 && ::access(target.c_str(), W_OK) != 0)
        return false;
    TemporaryFile out(target);
    if (!out.isOpen())
        return false;
    writeDocument(out, *configuration, references);
    return out.commit();
}

StringBase ConfigurationWriter::WriteObjects(IDatabaseList& databases,
                                             const Osk_Common::PtrArray<WVDataObject*>& objects) {
    if (objects.isEmpty())
        return StringBase();
    Osk_Common::TextMemOutStream out("");
    Osk_Common::XmlWriter xml(&out);
    xml.writeOpenTag("wave_config");
    writeSize(xml, objects.getSize());
    DbRefList references(databases);
    for (WVDataObject* obj : objects)
        importReferences(references, obj);
    writeReferences(xml, references);
    WVObjectXMLWriterVisitor visitor(xml);
    for (WVDataObject* obj : objects) {
        if (obj)
            obj->accept(visitor);
    }
    xml.writeCloseTag("wave_config");
    return out.GetValue();
}

}  // namespace Osk_Model
