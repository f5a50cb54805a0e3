#pragma once
// Writes wave configurations as ".wcfg" XML: a whole configuration into a
// file, or a list of wave objects into a text in the same format.

#include <Osk_Common/PtrArray.h>
#include <Osk_Model/Export.h>

namespace Osk_Model {

class Configuration;
class DbRefList;
class IDatabaseList;
class WVDataObject;

class OSK_MODEL_API ConfigurationWriter {
public:
    ConfigurationWriter() = delete;

    // Writes the file at `path`. The new file is written under a temporary
    // name in the same folder, flushed to disk and renamed over `path` only
    // when complete, so a full disk or a crash never leaves a truncated file
    // in place of the old one; it keeps the old file's permissions, a file we
    // may not write is not replaced, and a link at `path` is followed (the
    // file it names is replaced). False when nothing was written (null
    // configuration, empty path) or the file could not be written completely. Texts that no XML
    // document can hold (malformed UTF-8, control characters) are saved as U+FFFD.
    static bool Write(const Configuration* configuration, const DbRefList& references,
                      const StringBase& path);
    // The objects as a document without declaration; empty for an empty list.
    static StringBase WriteObjects(IDatabaseList& databases,
                                   const Osk_Common::PtrArray<WVDataObject*>& objects);
};

}  // namespace Osk_Model
