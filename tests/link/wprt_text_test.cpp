// The text of a print job's page stream as a Series 5 sends it to the PC:
// pages cut by their length, text records placed in reading order whatever
// order they were drawn in, lines ended by CR LF and pages by a form feed;
// damaged streams give the text found so far, never a read past the end.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "wprt_text.h"

namespace {

// Builds pages of drawing records, as the handheld's printer driver does.
struct page_builder {
    std::string records;
    void u8(uint32_t value) { records.push_back(static_cast<char>(value)); }
    void u16(uint32_t value) {
        u8(value & 0xFF);
        u8(value >> 8);
    }
    void u32(uint32_t value) {
        u16(value & 0xFFFF);
        u16(value >> 16);
    }
    void counted(const std::string &text) {
        if (text.size() < 64) {
            u8(static_cast<uint32_t>(text.size() << 2));
        } else {
            u16(static_cast<uint32_t>((text.size() << 3) | 1));
        }
        records += text;
    }
    void section(uint32_t page) {
        u8(0x00);
        u32((page << 2) | 1);
    }
    void clip(int32_t left, int32_t top, int32_t right, int32_t bottom) {
        u8(0x04);
        u32(static_cast<uint32_t>(left));
        u32(static_cast<uint32_t>(top));
        u32(static_cast<uint32_t>(right));
        u32(static_cast<uint32_t>(bottom));
    }
    void font(int32_t height, int32_t offset) {
        u8(0x07);
        counted("Arial");
        u8(0);
        u16(0);
        u32(0);
        u32(static_cast<uint32_t>(height));
        u32(static_cast<uint32_t>(offset));
    }
    void text(const std::string &bytes, int32_t x, int32_t y) {
        u8(0x27);
        counted(bytes);
        u32(static_cast<uint32_t>(x));
        u32(static_cast<uint32_t>(y));
    }
    void boxed(const std::string &bytes, int32_t left, int32_t top, int32_t right, int32_t bottom, uint8_t align) {
        u8(0x28);
        counted(bytes);
        u32(static_cast<uint32_t>(left));
        u32(static_cast<uint32_t>(top));
        u32(static_cast<uint32_t>(right));
        u32(static_cast<uint32_t>(bottom));
        u32(static_cast<uint32_t>(bottom));
        u8(align);
        u32(0);
    }
    // The page with its header.
    std::string page() const {
        page_builder head;
        head.u8(0x2A);
        head.u32(static_cast<uint32_t>(8 + records.size() + 1));
        head.u32(11906);
        head.u32(16838);
        return head.records + records + "\x01";
    }
};

TEST(WprtText, PagesComeInReadingOrderWithLineEndsAndFormFeeds) {
    page_builder first;
    first.section(1);
    first.clip(1440, 1440, 10466, 15398);
    first.font(200, 0);
    first.text("second line", 1440, 1920);  // drawn first, read second
    first.text("Caf\xe9 first", 1440, 1680);
    first.u8(0x08);
    page_builder second;
    second.section(2);
    second.clip(1440, 1440, 10466, 15398);
    second.font(200, 0);
    second.text("page two", 1440, 1680);
    second.text("after a gap", 1440, 2160);  // one empty line between
    EXPECT_EQ(wprt_job_text(first.page() + second.page()),
              "Caf\xe9 first\r\nsecond line\r\n\fpage two\r\n\r\nafter a gap\r\n\f");
}

TEST(WprtText, ItemsOfALineTakeTheirColumnsAndARaisedItemStaysOnItsLine) {
    page_builder page;
    page.section(1);
    page.clip(1440, 0, 10000, 10000);
    page.font(200, 0);
    page.text("Name", 1440, 2000);
    page.text("Sum", 1440 + 20 * 144, 2000);      // a tab stop: column 20
    page.text("2", 1440 + 4 * 100, 2000 - 60);    // a superscript right after "Name"
    EXPECT_EQ(wprt_job_text(page.page()), "Name2               Sum\r\n\f");
}

TEST(WprtText, BoxedTextIsPlacedByItsAlignment) {
    page_builder page;
    page.section(1);
    page.clip(0, 0, 14400, 10000);
    page.font(200, 0);
    page.boxed("left", 0, 1000, 14400, 1240, 0);
    page.boxed("mid", 0, 2000, 14400, 2240, 1);
    page.boxed("right", 0, 3000, 14400, 3240, 2);
    std::string text = wprt_job_text(page.page());
    EXPECT_NE(text.find("left\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find(std::string(48, ' ') + "mid\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find(std::string(95, ' ') + "right\r\n"), std::string::npos) << text;
}

TEST(WprtText, AnUnknownRecordEndsThePageButKeepsItsTextSoFar) {
    page_builder page;
    page.section(1);
    page.font(200, 0);
    page.text("kept", 1440, 1680);
    page.u8(0x02);  // unknown: its size cannot be known
    page.text("lost", 1440, 1920);
    EXPECT_EQ(wprt_job_text(page.page()), "kept\r\n\f");
}

TEST(WprtText, DamagedStreamsGiveWhatTheyHoldAndNeverReadPastTheEnd) {
    page_builder page;
    page.section(1);
    page.font(200, 0);
    page.text("whole", 1440, 1680);
    page.text("cut short here", 1440, 1920);
    std::string stream = page.page();
    for (size_t length = 0; length <= stream.size(); length++) {
        std::string text = wprt_job_text(stream.substr(0, length));
        EXPECT_LE(text.size(), 64u) << length;
    }
    // A length far past the stream, a huge point count, a bitmap larger than the page.
    std::string lying = stream;
    lying[1] = '\xff';
    lying[2] = '\xff';
    lying[3] = '\xff';
    lying[4] = '\x7f';
    EXPECT_EQ(wprt_job_text(lying), "whole\r\ncut short here\r\n\f");
    page_builder polygon;
    polygon.section(1);
    polygon.u8(0x23);
    polygon.u32(0x7fffffff);
    EXPECT_EQ(wprt_job_text(polygon.page()), "\f");
    std::mt19937 random(7);
    for (int round = 0; round < 2000; round++) {
        std::string noise(static_cast<size_t>(random() % 200), '\0');
        for (char &c : noise) {
            c = static_cast<char>(random());
        }
        std::string text = wprt_job_text(stream.substr(0, 13) + noise);
        EXPECT_LE(text.size(), WPRT_TEXT_LIMIT);
    }
}

TEST(WprtText, FarCoordinatesAreBoundedNotPaddedWithoutEnd) {
    page_builder page;
    page.section(1);
    page.clip(0, 0, 100, 100);
    page.font(200, 0);
    page.text("a", 0, 100);
    page.text("far", 0x7ffffff0, 100);
    page.text("low", 0, 0x7ffffff0);
    std::string text = wprt_job_text(page.page());
    EXPECT_LT(text.size(), 2000u);
    EXPECT_NE(text.find("far"), std::string::npos);
    EXPECT_NE(text.find("low"), std::string::npos);
}

}  // namespace
