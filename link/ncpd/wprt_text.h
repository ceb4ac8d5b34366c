// The text of a print job as a Series 5 sends it to the PC (the WPRT page
// stream): each page's text records taken in reading order (by baseline,
// then across), lines ended by CR LF, each page by a form feed, so that a
// text printer gets the job as the handheld laid it out. The stream is
// outside input: every record is checked against the page it stands in,
// and the text is bounded.
#pragma once

#include <cstddef>
#include <string>

// The most text one job gives (a larger job is cut there).
constexpr size_t WPRT_TEXT_LIMIT = 16u << 20;

// The text of a job's page stream (the payloads of its packets, joined).
std::string wprt_job_text(const std::string &stream);
