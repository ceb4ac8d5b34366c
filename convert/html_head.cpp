// The doctype and head lines that every HTML page starts with.
#include "html_head.h"

#include "output_bytes.h"

void write_html_head_start(FILE *out, html_version version) {
    put_text(out, version == HTML_VERSION_4_0
                      ? "<!doctype html public \"-//W3C//DTD HTML 4.0 STRICT//EN\">"
                      : "<!doctype html public \"-//W3C//DTD HTML 3.2 Final//EN\">");
    put_text(out, "\n<HTML>\n<HEAD>\n  <META NAME=\"GENERATOR\" CONTENT=\"tavdoc-0.8.2 OS/2 port\">\n"
                  "  <META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1252\">\n");
}
