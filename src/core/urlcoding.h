// URL joining and percent-coding, Base64 wrappers and byte/character conversions.
#pragma once

#include "rtl/types.h"

// Joins a base URL or folder and a relative reference: "c.png" replaces the last
// path segment, "/c.png" the path of the host, "//host/x" names a host ("http://"
// is put in front unless it starts with "http").
String CombineURL(StringView Base, StringView Ref);
// The URL without its query ("?...") and fragment ("#..."): the part that names a
// local file, as browsers read a file: URL.
String URLWithoutQuery(StringView Url);
// Letters, digits and - _ . ! * ~ \ ( ) stay, a space becomes "+", everything else
// is its UTF-8 bytes as "%xx" (lower-case hexadecimal).
String URLEncode(StringView S);
// "+" a space, "%%" a percent sign, "%xx" a byte; the bytes are then read as UTF-8.
// A "%" without two hexadecimal digits after it stays as it is.
String URLDecode(StringView S);

// Base64 in lines of 76 characters separated by CR LF.
String BytesToBase64(const TBytes& Data);
// Base64 of the text's UTF-8 bytes.
String StrToBase64(StringView S);
TBytes Base64ToBytes(StringView S);

// Count bytes of Data from the 0-based offset Start, one character per byte;
// Count < 0 means to the end. A range past the end is cut at the end.
void CopyBytesToStr(const TBytes& Data, String& S, Integer Start, Integer Count);
String BytesToStr(const TBytes& Data, Integer Start = 0, Integer Count = -1);
// The low 8 bits of each character.
TBytes StrToBytes(StringView S);
