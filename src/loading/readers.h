#pragma once

#include <memory>
#include <string_view>

namespace qav {

class LoadSession;

// A reader of one export shape. The load driver hands it every line of its main loop;
// readers of multi-line records (LDIF, XML) read further lines through the session and
// hand back the first line they do not use.
class RecordReader {
public:
    virtual ~RecordReader() = default;
    virtual void readRecord(std::string_view line) = 0;
};

// The readers of the directory and XML exports. Each is built once per load, after the
// session's settings, position map and special-account set-up; nullptr means the shape
// cannot be read yet, and the driver then reads the lines without loading anything.
std::unique_ptr<RecordReader> MakeLdifReader(LoadSession& session);
std::unique_ptr<RecordReader> MakeXmlReader(LoadSession& session);

// The directory set-up of a load: run for "AD", "eDir" and "LDAP" applications and for
// any other application with a DN attribute. Sets xSystemType to "LDAP", the search
// contexts and the object-class filter, and writes the export copy's first line (every
// schema row's name, joined with "|").
void DirectorySetUp(LoadSession& session);
// True when a DN lies in the application's configured contexts.
bool DnInScope(LoadSession& session, std::string_view dn);

}  // namespace qav
