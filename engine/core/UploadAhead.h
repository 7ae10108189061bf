// UploadAhead: a renderer's upload of a picture ahead of need, a band of its rows at
// a time within the frame's byte budget, written once for every renderer that keeps
// its pictures as `rowsUploaded` rows of RGBA texels.
#pragma once

#include <algorithm>
#include <cstddef>

namespace mx {

// Turns `budget` into rows of a picture `width` texels wide (at least one row, so
// that every picture moves on however little is left), has `uploadRows(rows)` upload
// up to that many more rows of `entry`, and takes the bytes of the rows it did upload
// off the budget (down to nothing). Returns what `uploadRows` returns: true once the
// whole picture is in.
template <class Entry, class UploadRows>
bool uploadAhead(Entry& entry, int width, size_t& budget, UploadRows&& uploadRows) {
    const size_t rowBytes = size_t(std::max(1, width)) * 4;
    const int before = entry.rowsUploaded;
    const bool whole = uploadRows(int(std::max<size_t>(1, budget / rowBytes)));
    const size_t spent = size_t(entry.rowsUploaded - before) * rowBytes;
    budget = budget > spent ? budget - spent : 0;
    return whole;
}

}  // namespace mx
