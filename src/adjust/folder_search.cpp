#include "adjust/folder_search.h"

#include "frame/text.h"

namespace rov {

namespace {

const char kAllEntries[] = "*.*";

// The later of the last backslash and the last slash, or nullptr.
char* LastSeparator(char* text) {
    char* back = TextFindLast(text, '\\');
    char* slash = TextFindLast(text, '/');
    return (slash != nullptr && (back == nullptr || slash > back)) ? slash : back;
}

}  // namespace

void FolderSearch::Close() {
    if (state_ == State::Open) plat::FindClose(handle_);
    handle_ = nullptr;
    if (state_ == State::Open) state_ = State::Invalid;
    more_ = false;
}

bool FolderSearch::Start(const char* pattern) {
    Close();
    if (pattern == nullptr) pattern = kAllEntries;
    if (!plat::FindFirst(pattern, &handle_, &entry_)) {
        handle_ = nullptr;
        state_ = State::Invalid;
        return false;
    }
    state_ = State::Open;
    if (!plat::FullPathName(pattern, root_, sizeof(root_))) {
        root_[0] = '\0';
        Close();
        plat::SetThreadError(plat::kErrInvalidName);
        return false;
    }
    char* cut = LastSeparator(root_);
    if (cut != nullptr) *cut = '\0';
    more_ = true;
    return true;
}

bool FolderSearch::Advance() {
    more_ = state_ == State::Open && plat::FindNext(handle_, &entry_);
    return more_;
}

bool FolderSearch::IsDotEntry() const {
    return IsFolder() && (TextEqual(entry_.name, ".") || TextEqual(entry_.name, ".."));
}

bool FolderSearch::EntryPath(char* path, uint32_t capacity) const {
    if (!TextCopy(path, capacity, root_)) return false;
    char* last = LastSeparator(path);
    bool ends_in_separator = last != nullptr && last[1] == '\0';
    if (!ends_in_separator) {
        const char separator[2] = {separator_, '\0'};
        if (!TextAppend(path, capacity, separator)) return false;
    }
    return TextAppend(path, capacity, EntryName());
}

bool NextSubfolder(FolderSearch* walk, const char* folder, char* path, uint32_t capacity) {
    if (!walk->Started()) {
        char pattern[plat::kMaxPath];
        if (!TextJoin(pattern, sizeof(pattern), {folder, "\\*.*"})) return false;
        if (!walk->Start(pattern)) return false;
    } else if (!walk->Advance()) {
        return false;
    }
    for (; walk->HasEntry(); walk->Advance()) {
        if (walk->IsFolder() && !walk->IsDotEntry() && walk->EntryPath(path, capacity)) return true;
    }
    return false;
}

}  // namespace rov
