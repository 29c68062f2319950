// File moves and writes that are on the disk when they return, for work that must survive a
// power cut (the update mover and its journal). Same Path and error rules as fs.h.
#pragma once

#include <string_view>

#include "platform/fs.h"
#include "platform/types.h"

namespace plat {
namespace fs {

// MoveFileEx with MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH: MoveReplace's rules,
// and the move is on the disk when it returns (Linux: the file and both folders synced).
DWORD MoveWriteThrough(const Path& from, const Path& to);

// ReplaceFile's rules (the replacement takes the replaced file's name, the replaced file goes
// to the backup name, a failure leaves both where they were) made of two
// write-through moves: replaced -> backup, then replacement -> replaced. A cut between the two
// leaves the replaced file under the backup name and the replacement where it was. Unlike
// ReplaceFile the replacement keeps its own permissions (a file made in the same folder has
// what the folder gives).
DWORD ReplaceWriteThrough(const Path& replaced, const Path& replacement, const Path& backup);

// FlushFileBuffers of an existing file: its bytes are on the disk when it returns.
DWORD FlushFile(const Path& path);

// WriteAll whose new content is on the disk before it takes the name, and whose rename is on
// the disk when it returns.
DWORD WriteAllFlushed(const Path& path, std::string_view data);

}  // namespace fs
}  // namespace plat
