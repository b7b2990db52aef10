#pragma once

#include <QString>

// The one rule by which a title becomes a file name (archive members, saved files, mail
// attachments, scratch files). Titles are user text; the name made here is always a single,
// ordinary name that stays inside whatever folder it is joined to:
// - "/", "\", ":", "*", "?", '"', "<", ">", "|" and control characters become "_";
// - leading blanks and dots, trailing blanks and dots are removed (so never "." or "..");
// - at most kMaxSafeNameBytes bytes of UTF-8, cut on a character boundary;
// - nothing left gives "Untitled".
// The limit leaves room under the usual 255-byte name limit for a suffix such as
// " (12345).mid".
inline constexpr int kMaxSafeNameBytes = 200;

QString safeFileName(const QString &title);
