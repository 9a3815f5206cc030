// Which files may decide what code runs in the process: the registry, and
// the modules it names. Such a file is trusted only when nobody but the
// current user or root could have written it: a regular file, owned by the
// current user or root, writable by neither its group nor others. A module
// must also be named by an absolute path and must not be a symbolic link
// (the registry is opened first and its open file checked). Every folder
// above a module must be owned by the current user or root and not be
// writable by others unless only owners may remove its files (the sticky
// bit, as /tmp has): otherwise someone else could put another file in the
// module's place.
//
// A refusal says which rule failed, in a line of its own on standard error:
//   /home/u/.config/orvex/registry: refused: writable by others (mode 0666)
#pragma once

#include <sys/types.h>

#include <string>

#include "com/hresult.h"
#include "com/unknown.h"

// Why a file of this type, mode and owner is not trusted, or an empty text
// when it is: "a symbolic link, not a regular file", "a folder, not a regular
// file", "not a regular file", "owned by uid 1001, not by you or root",
// "writable by others (mode 0666)", "writable by its group (mode 0664)".
COM_API std::string TrustRefusal(mode_t mode, uid_t owner);

// Why a folder of this type, mode and owner may not hold a trusted file, or
// an empty text when it may: "a symbolic link", "owned by uid 1001, not by
// you or root", "writable by others (mode 0777)".
COM_API std::string FolderTrustRefusal(mode_t mode, uid_t owner);

// Opens the file at path, walking from the root folder one name at a time
// without following a symbolic link, and checks every folder on the way and
// the open file itself. S_OK with *fd, an O_PATH descriptor the caller
// closes: loading OpenFileName(*fd) loads exactly the file checked, whatever
// is renamed meanwhile. E_ACCESSDENIED with the reason in *reason (may be
// null; a folder's reason begins "folder PATH: ");
// HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND) when there is no such file.
COM_API HRESULT OpenTrustedFile(const std::string& path, int* fd, std::string* reason);

// The same check, the file closed again.
COM_API HRESULT CheckTrustedFile(const std::string& path, std::string* reason);

// The name under which the process opens the file behind fd again:
// "/proc/self/fd/N". Valid while fd stays open.
COM_API std::string OpenFileName(int fd);

// Prints "PATH: refused: REASON" on standard error, once per path in the
// process however often the file is refused.
COM_API void ReportRefusedFile(const std::string& path, const std::string& reason);
