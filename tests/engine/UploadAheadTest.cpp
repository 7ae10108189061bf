// Uploading ahead within a frame's byte budget: every call moves a picture on by at
// least one row, and only the rows that went up are charged.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/UploadAhead.h"

namespace mx::testing {
namespace {

struct Picture {
    int rows = 0, rowsUploaded = 0;
};

TEST(UploadAheadTest, ChargesTheRowsUploadedAndAlwaysMovesOn) {
    constexpr int kWidth = 10;  // 40 bytes a row
    struct Case {
        const char* what;
        int rows, uploadedBefore;
        size_t budget;
        int rowsAsked, uploadedAfter;
        size_t budgetAfter;
        bool whole;
    };
    const Case cases[] = {
        {"less than a row left: one row all the same", 8, 0, 10, 1, 1, 0, false},
        {"a budget of whole rows", 8, 2, 120, 3, 5, 0, false},
        {"a part row left over stays in the budget", 8, 0, 90, 2, 2, 10, false},
        {"the picture's last rows: only those are charged", 8, 6, 400, 10, 8, 320, true},
        {"a picture already in costs nothing", 8, 8, 400, 10, 8, 400, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Picture picture{c.rows, c.uploadedBefore};
        size_t budget = c.budget;
        int asked = 0;
        const bool whole = uploadAhead(picture, kWidth, budget, [&](int rows) {
            asked = rows;
            picture.rowsUploaded = std::min(picture.rows, picture.rowsUploaded + rows);
            return picture.rowsUploaded == picture.rows;
        });
        EXPECT_EQ(asked, c.rowsAsked);
        EXPECT_EQ(picture.rowsUploaded, c.uploadedAfter);
        EXPECT_EQ(budget, c.budgetAfter);
        EXPECT_EQ(whole, c.whole);
    }
}

}  // namespace
}  // namespace mx::testing
