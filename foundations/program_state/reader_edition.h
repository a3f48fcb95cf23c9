#pragma once
// The reader edition switch. The reader program is built from the main
// program's sources with the switch on; shared code asks `ReaderEdition`
// wherever the reader behaves as a viewer (no capture, no edits, read-only
// databases). The value comes from the build: link sortavo_edition_main or
// sortavo_edition_reader (see cmake/SortavoEdition.cmake).

#ifndef SORTAVO_READER_EDITION
#error "SORTAVO_READER_EDITION is not set: link sortavo_edition_main or sortavo_edition_reader"
#endif

inline constexpr bool ReaderEdition = SORTAVO_READER_EDITION != 0;
