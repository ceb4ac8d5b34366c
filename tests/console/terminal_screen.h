// A small model of the 80 by 25 terminal the console tests run tavrix on:
// it applies the program's output (text, carriage returns, line feeds,
// cursor moves) to a grid of characters, and answers the program's cursor
// position queries from it, as a real terminal would.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "pty_session.h"

class terminal_screen {
public:
    explicit terminal_screen(pty_session *session) : session_(session), rows_(ROWS, std::string(COLUMNS, ' ')) {}

    // Reads output until a cursor query has arrived and answers it (the
    // prompt's editor asks one); false when none came within timeout_ms.
    bool answer_next_query(int timeout_ms = 10000) {
        if (!wait_for_output(session_, "\033[6n", timeout_ms, scanned_))
            return false;
        size_t query = session_->output.find("\033[6n", scanned_);
        apply(query + 4);
        std::string answer = "\033[" + std::to_string(row_ + 1) + ";" + std::to_string(column_ + 1) + "R";
        return send_keys(session_, answer);
    }

    // Sends keys, then waits for and answers the next prompt's query.
    bool type_line(const std::string &keys) { return send_keys(session_, keys) && answer_next_query(); }

    // Applies whatever output arrives within timeout_ms.
    void settle(int timeout_ms = 300) {
        drain_output(session_, timeout_ms);
        apply(session_->output.size());
    }

    // Row i of the screen without trailing blanks.
    std::string row(int i) const {
        std::string text = rows_[static_cast<size_t>(i)];
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }
    int cursor_row() const { return row_; }
    // How many times the screen has scrolled up by a line so far.
    int scroll_count() const { return scrolls_; }
    int cursor_column() const { return column_; }

    // The rows from the top to the cursor's, one line each.
    std::string text() const {
        std::string all;
        for (int i = 0; i <= row_; ++i)
            all += row(i) + "\n";
        return all;
    }

private:
    static constexpr int ROWS = 25;
    static constexpr int COLUMNS = 80;

    void line_feed() {
        if (++row_ == ROWS) {
            rows_.erase(rows_.begin());
            rows_.push_back(std::string(COLUMNS, ' '));
            row_ = ROWS - 1;
            ++scrolls_;
        }
    }

    // Applies output up to position end.
    void apply(size_t end) {
        const std::string &out = session_->output;
        while (scanned_ < end) {
            char c = out[scanned_];
            if (c == '\033' && scanned_ + 1 < out.size() && out[scanned_ + 1] == '[') {
                size_t final = scanned_ + 2;
                while (final < out.size() && !(out[final] >= 0x40 && out[final] <= 0x7e))
                    ++final;
                if (final < out.size() && out[final] == 'H') {
                    int r = 1, col = 1;
                    sscanf(out.substr(scanned_ + 2, final - scanned_ - 2).c_str(), "%d;%d", &r, &col);
                    row_ = std::clamp(r - 1, 0, ROWS - 1);
                    column_ = std::clamp(col - 1, 0, COLUMNS - 1);
                }
                scanned_ = final + 1;
                continue;
            }
            if (c == '\033' && scanned_ + 1 < out.size() && out[scanned_ + 1] == ']') {
                size_t bell = out.find('\a', scanned_);
                scanned_ = bell == std::string::npos ? out.size() : bell + 1;
                continue;
            }
            if (c == '\r') {
                column_ = 0;
            } else if (c == '\n') {
                line_feed();
            } else if (c == '\b') {
                if (column_ > 0)
                    --column_;
            } else if (static_cast<unsigned char>(c) >= 32) {
                if (column_ == COLUMNS) {
                    column_ = 0;
                    line_feed();
                }
                rows_[static_cast<size_t>(row_)][static_cast<size_t>(column_++)] = c;
            }
            ++scanned_;
        }
    }

    pty_session *session_;
    std::vector<std::string> rows_;
    int row_ = 0;
    int column_ = 0;
    size_t scanned_ = 0;
    int scrolls_ = 0;
};
