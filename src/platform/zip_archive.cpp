// libzip behind the zip containers.
#include "platform/zip_archive.h"

#include <zip.h>

#include <list>
#include <new>

namespace platform {

struct ZipWriter {
    zip_t *archive = nullptr;
    std::list<std::vector<uint8_t>> held;  // entry bytes live until the archive is written
    // Once set it stays set: later adds are refused and zipCommit discards the archive.
    bool failed = false;
};

ZipWriter *zipCreate(const char *path) {
    if (!path || !*path) return nullptr;
    int error = 0;
    zip_t *archive = zip_open(path, ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) return nullptr;
    auto *w = new (std::nothrow) ZipWriter;
    if (!w) {
        zip_discard(archive);
        return nullptr;
    }
    w->archive = archive;
    return w;
}

bool zipAdd(ZipWriter *w, const std::string &name, std::vector<uint8_t> &&bytes, bool stored) {
    // A refusal here leaves the caller's bytes unmoved, and an empty name does not mark the writer
    // failed.
    if (!w || w->failed || name.empty()) return false;
    try {
        w->held.push_back(std::move(bytes));
    } catch (...) {
        // The entry is held in a vector until the close; one that cannot be held spoils the
        // archive, so the writer is marked failed and the close reports it.
        w->failed = true;
        return false;
    }
    const std::vector<uint8_t> &data = w->held.back();
    // The final 0 tells libzip not to free the buffer. It reads the bytes only in zip_close, so
    // they must stay unchanged in `held` until then.
    zip_source_t *source =
        zip_source_buffer(w->archive, data.empty() ? "" : static_cast<const void *>(data.data()), data.size(), 0);
    if (!source) return w->failed = true, false;
    // Adding a name again replaces the earlier entry, though its old bytes stay in `held` until
    // the writer is freed.
    const zip_int64_t index = zip_file_add(w->archive, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
        // zip_file_add takes over the source only on success; after a failure it still belongs to
        // this function.
        zip_source_free(source);
        return w->failed = true, false;
    }
    if (zip_set_file_compression(w->archive, zip_uint64_t(index), stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0) != 0)
        return w->failed = true, false;
    return true;
}

bool zipCommit(ZipWriter *w) {
    if (!w) return false;
    bool ok = !w->failed;
    if (ok) {
        ok = zip_close(w->archive) == 0;
        // A failed zip_close leaves the archive open, so it still has to be discarded; a
        // successful one has already freed it.
        if (!ok) zip_discard(w->archive);
    } else {
        zip_discard(w->archive);
    }
    // This must come after zip_close, which reads the entry bytes that the writer owns.
    delete w;
    return ok;
}

void zipDiscard(ZipWriter *w) {
    if (!w) return;
    zip_discard(w->archive);
    delete w;
}

struct ZipReader {
    zip_t *archive = nullptr;
};

ZipReader *zipOpen(const char *path, std::string &detail) {
    if (!path || !*path) return detail = "no path", nullptr;
    int error = 0;
    zip_t *archive = zip_open(path, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive) {
        zip_error_t z;
        zip_error_init_with_code(&z, error);
        // The text belongs to the zip_error_t, so it is copied into detail before zip_error_fini
        // releases it.
        detail = std::string("not a readable zip archive (") + zip_error_strerror(&z) + ")";
        zip_error_fini(&z);
        return nullptr;
    }
    auto *r = new (std::nothrow) ZipReader;
    if (!r) {
        zip_discard(archive);
        return detail = "no memory", nullptr;
    }
    r->archive = archive;
    return r;
}

std::vector<std::string> zipNames(ZipReader *r) {
    std::vector<std::string> names;
    if (!r) return names;
    const zip_int64_t count = zip_get_num_entries(r->archive, 0);
    // Entries without a readable name are skipped, so a position in the result need not equal the
    // libzip index.
    for (zip_int64_t i = 0; i < count; ++i)
        if (const char *name = zip_get_name(r->archive, zip_uint64_t(i), ZIP_FL_ENC_GUESS)) names.emplace_back(name);
    return names;
}

bool zipHas(ZipReader *r, const std::string &name) { return r && zip_name_locate(r->archive, name.c_str(), 0) >= 0; }

bool zipRead(ZipReader *r, const std::string &name, uint64_t maxBytes, std::vector<uint8_t> &out, std::string &detail) {
    // Cleared first and again on failure, so the caller never sees old or partial data.
    out.clear();
    if (!r) return false;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(r->archive, name.c_str(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        return detail = name + " is missing", false;
    // The declared size is checked before anything is allocated: with maxBytes 100, an entry
    // claiming 101 is refused here, while one of exactly 100 goes on.
    if (st.size > maxBytes)
        return detail = name + " claims " + std::to_string(st.size) + " bytes, more than it may hold", false;
    zip_file_t *file = zip_fopen(r->archive, name.c_str(), 0);
    if (!file) return detail = name + " cannot be opened", false;
    bool ok = true;
    try {
        out.resize(size_t(st.size));
    } catch (...) {
        // The entry's bytes could not be had: it is reported unreadable, the open entry closed below.
        ok = false;
        detail = "no memory for " + name;
    }
    zip_uint64_t at = 0;
    while (ok && at < st.size) {
        // A read may return less than asked. For 10 bytes it might give 6 and then 4; an end or
        // error after the 6 leaves `at` short, and the entry is reported damaged.
        const zip_int64_t n = zip_fread(file, out.data() + at, st.size - at);
        if (n <= 0) break;
        at += zip_uint64_t(n);
    }
    if (ok && at != st.size) ok = false, detail = name + " is damaged";
    // One more read reaches the end of the entry, where libzip checks the checksum.
    uint8_t extra;
    // Only 0 is accepted: 1 means the entry holds more than it declared, and -1 is a read or
    // checksum error. An empty entry skips the loop but still gets this check.
    if (ok && zip_fread(file, &extra, 1) != 0) ok = false, detail = name + " is damaged";
    // The file is closed whatever happened before, but a close error sets the reason only if no
    // earlier failure has.
    if (zip_fclose(file) != 0 && ok) ok = false, detail = name + " is damaged";
    if (!ok) out.clear();
    return ok;
}

void zipClose(ZipReader *r) {
    if (!r) return;
    // The archive was opened read-only, so there is nothing to write back and discarding it just
    // frees it.
    zip_discard(r->archive);
    delete r;
}

}  // namespace platform
