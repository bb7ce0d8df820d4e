#!/usr/bin/python3
"""Writes tests/core/date_masks.inc: date texts with the masks that read them and
the value Python's datetime.strptime gives for the same text, as days since
1899-12-30 (the time of day as the fraction; a text without a date has only the
fraction).

Run from the source root: /usr/bin/python3 tools/golden/date_masks.py
"""
import datetime

EPOCH = datetime.datetime(1899, 12, 30)

# (text, mask, strptime format[, the text strptime reads when it differs])
CASES = [
    ("2021-03-01", "yyyy-mm-dd", "%Y-%m-%d"),
    ("2021-03-01 13:05:09", "yyyy-mm-dd hh:nn:ss", "%Y-%m-%d %H:%M:%S"),
    ("13:05:09", "hh:nn:ss", "%H:%M:%S"),
    ("1.3.2021", "d.m.yyyy", "%d.%m.%Y"),
    ("12.11.2021", "d.m.yyyy", "%d.%m.%Y"),
    ("01/02/2020", "dd.mm.yyyy", "%d/%m/%Y"),
    ("9:30", "h:nn", "%H:%M"),
    ("07:30 pm", "hh:nn pm", "%I:%M %p"),
    ("07:30 am", "hh:nn pm", "%I:%M %p"),
    ("11:59:59 pm", "hh:nn:ss pm", "%I:%M:%S %p"),
    ("20210301", "yyyymmdd", "%Y%m%d"),
    ("210301", "yymmdd", "%y%m%d"),
    ("591231", "yymmdd", "%Y%m%d", "20591231"),
    ("600101", "yymmdd", "%Y%m%d", "19600101"),
    ("March 5, 1999", "mmmm d, yyyy", "%B %d, %Y"),
    ("5 september 1905", "d mmmm yyyy", "%d %B %Y"),
    ("Dec 25 1899", "mmm dd yyyy", "%b %d %Y"),
    ("feb 28 1900", "mmm dd yyyy", "%b %d %Y"),
    ("Jun 30 2000", "mmm dd yyyy", "%b %d %Y"),
    ("Jul 4 1776", "mmm d yyyy", "%b %d %Y"),
    ("August 1, 2001", "MMM d, yyyy", "%B %d, %Y"),
    ("November 11, 1918 11:00", "MMM dd, yyyy hh:nn", "%B %d, %Y %H:%M"),
    ("1600-02-29", "yyyy-mm-dd", "%Y-%m-%d"),
    ("0001-01-01", "yyyy-mm-dd", "%Y-%m-%d"),
    ("9999-12-31 23:59:59", "yyyy-mm-dd hh:nn:ss", "%Y-%m-%d %H:%M:%S"),
    ("2024-02-29T08:15:00", "yyyy-mm-ddThh:nn:ss", "%Y-%m-%dT%H:%M:%S"),
    # Guessed masks.
    ("01.03.21", "", "%d.%m.%y"),
    ("01-Mar-21", "", "%d-%b-%y"),
    ("15-Aug-2021", "", "%d-%b-%Y"),
    ("31.12.2021", "", "%d.%m.%Y"),
    ("2021-12-31", "", "%Y-%m-%d"),
    ("31.12.21 9:05", "", "%d.%m.%y %H:%M"),
    ("31.12.21 09:05", "", "%d.%m.%y %H:%M"),
    ("31.12.2021 9:05", "", "%d.%m.%Y %H:%M"),
    ("31.12.2021 09:05", "", "%d.%m.%Y %H:%M"),
    ("31.12.2021 9:05:07", "", "%d.%m.%Y %H:%M:%S"),
    ("31.12.2021 09:05:07", "", "%d.%m.%Y %H:%M:%S"),
    ("2021-12-31 23:59:59", "", "%Y-%m-%d %H:%M:%S"),
    ("31-Dec-2021 23:59:59", "", "%d-%b-%Y %H:%M:%S"),
    # A network device's clock line.
    ("*10:15:30.123 UTC Mon Mar 1 2021", "cisco", "%H:%M:%S %b %d %Y", "10:15:30 Mar 1 2021"),
    ("*10:15:30.123 UTC Mon Mar 10 2021", "cisco", "%H:%M:%S %b %d %Y", "10:15:30 Mar 10 2021"),
    ("clock=*23:01:02.5 CET Fri Dec 31 2010", "cisco", "%H:%M:%S %b %d %Y", "23:01:02 Dec 31 2010"),
]


def value(text, fmt):
    dt = datetime.datetime.strptime(text, fmt)
    seconds = dt.hour * 3600 + dt.minute * 60 + dt.second
    if not any(d in fmt for d in ("%Y", "%y", "%d", "%m", "%b", "%B")):
        return seconds / 86400
    days = (dt.date() - EPOCH.date()).days
    return days + seconds / 86400


def main():
    lines = ["// Made by tools/golden/date_masks.py; do not edit.", "// { text, mask, days since 1899-12-30 }"]
    for case in CASES:
        text, mask, fmt = case[:3]
        py_text = case[3] if len(case) > 3 else text
        lines.append('{u"%s", u"%s", %r},' % (text, mask, value(py_text, fmt)))
    with open("tests/core/date_masks.inc", "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
