#!/usr/bin/python3
"""Cell texts of LibreOffice-saved workbooks against LibreOffice's own "as shown" text.

Two held-out sets, both written here and saved by LibreOffice as XLSX and as XLS
("MS Excel 97"); the truth is LibreOffice's csv-as-shown (en-US) of each saved
file, our text is the td text (python3-html5lib) of officeprobe --html:
  formats   one column per number format code (openpyxl's built-in table and the
            codes below, as real workbooks carry them), seven values each; a code
            counts when all seven values of both files equal LibreOffice's text
  data      tables of real data on this machine (distro-info's debian.csv and
            ubuntu.csv, the installed packages with versions and sizes, the
            services list) imported by LibreOffice with its type detection
Prints the codes that differ (first difference), the share of equal cells per set
and file kind, and "codes equal: N of M".

    /usr/bin/python3 tools/check/sheets_shown.py [officeprobe] [--keep DIR]
"""
import csv
import glob
import io
import os
import shutil
import subprocess
import sys
import tempfile

import html5lib
import openpyxl
from openpyxl.styles import numbers

PROBE = next((a for a in sys.argv[1:] if not a.startswith("--")), "build/bin/officeprobe")
KEEP = sys.argv[sys.argv.index("--keep") + 1] if "--keep" in sys.argv else None
CSV_OUT = "csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,false,true,false,false,-1"
CSV_IN = "Text - txt - csv (StarCalc):44,34,76,1,,1033,false,true"

VALUES = [0, 1, -1.5, 1234.5678, 0.25, 44562.75, -0.000321]

CODES = [
    # numbers, grouping, scaling
    "0", "0.0", "0.000", "#,##0", "#,##0.0", "#,##0.000", "#,###", "#", "#.##", "0.#", "00000", "000.00",
    "#,##0,", "#,##0,,", '0.0,,"M"', '#,##0.0,"K"', '0,"K"', "#,##0.00_);(#,##0.00)",
    "#,##0_);[Red](#,##0)", "#,##0;-#,##0", "#,##0;[Red]-#,##0", "0.00;[Red]-0.00", "0;-0;;@", "0;-0;0",
    '0;-0;"zero"', '0.00;(0.00);"-"', '#,##0.00 ;(#,##0.00);" - "', "+0;-0;0", "0.00_ ;-0.00 ",
    '#,##0" units"', '0" kg"', '"Total: "0.00', '"Total:"#,##0', '0.0" %"', '0 "m"', "0.0 \\m",
    # percent
    "0%", "0.0%", "0.00%", "#,##0%", "0.000%", '0\\%', '0"%"', "0.0%;[Red]-0.0%",
    # scientific and engineering
    "0.00E+00", "0.0E+0", "##0.0E+0", "##0.00E+00", "#0.0E+0", "0.000E+000", "0.00E-00", "0E+0",
    "##0E+0", "00.00E+00",
    # fractions
    "# ?/?", "# ??/??", "# ???/???", "?/?", "??/??", "# ?/2", "# ?/4", "# ?/8", "# ??/16", "?/8",
    "# ?/10", "# ??/100", "0 ?/?", "# #/#",
    # currency and accounting
    '"$"#,##0', '"$"#,##0.00', '"$"#,##0.00_);("$"#,##0.00)', '"$"#,##0.00_);[Red]("$"#,##0.00)',
    '[$$-409]#,##0.00', '[$€-407]#,##0.00', '#,##0.00 [$€-407]', '[$£-809]#,##0.00',
    '_("$"* #,##0.00_);_("$"* \\(#,##0.00\\);_("$"* "-"??_);_(@_)', '_(* #,##0_);_(* \\(#,##0\\);_(* "-"_);_(@_)',
    '_-* #,##0.00_-;-* #,##0.00_-;_-* "-"??_-;_-@_-', '\\$#,##0.00', '$#,##0.00', '#,##0.00\\ "USD"',
    '[$USD] #,##0.00', '"€"#,##0.00', '#,##0.00 "€"', '[$¥-411]#,##0',
    # conditions and colours
    '[>=1000]#,##0,"K";0', '[>=1000000]0.0,,"M";[>=1000]0.0,"K";0', '[Red][<0]0.00;0.00', '[Blue][>0]0;[Red][<0]0;0',
    '[<1]0.00%;0.00', '[=0]"none";0.0', '[>100]"big";[<-100]"small";0', '[Green]0.00', '[Red]0', '[Color10]0.00',
    # text
    "@", '"Text: "@', '@" kg"', '0;-0;0;"T:"@', '0.00;-0.00;"z";@',
    # dates
    "m/d/yyyy", "d-mmm-yy", "d-mmm", "mmm-yy", "mm/dd/yy", "mm/dd/yyyy", "dd/mm/yyyy", "yyyy-mm-dd",
    "yyyy/mm/dd", "dd.mm.yyyy", "d.m.yy", "dd-mmm-yyyy", "d mmmm yyyy", "mmmm d, yyyy", "dddd, mmmm d, yyyy",
    "ddd, d mmm yyyy", "mmm d", "mmmm yyyy", "mmmm", "mmm", "mmmmm", "dddd", "ddd", "dd", "d", "yyyy", "yy",
    "yyyymmdd", "m/d", "mm-dd", '"Q"0', "[$-409]mmmm d, yyyy;@", "[$-409]d-mmm-yy;@", "m/d/yy;@",
    "[$-F800]dddd, mmmm dd, yyyy", "yyyy-mm-ddThh:mm:ss", "yyyy-mm-dd hh:mm", "yyyy-mm-dd hh:mm:ss",
    "m/d/yyyy h:mm", "m/d/yy h:mm AM/PM", "dd/mm/yyyy hh:mm:ss", "d-mmm-yyyy h:mm", "mmm d, yyyy h:mm AM/PM",
    # times
    "h:mm", "h:mm:ss", "hh:mm", "hh:mm:ss", "h:mm AM/PM", "h:mm:ss AM/PM", "hh:mm AM/PM", "h AM/PM",
    "h:mm am/pm", "h:mm A/P", "mm:ss", "mm:ss.0", "mm:ss.00", "[h]:mm:ss", "[h]:mm", "[mm]:ss", "[ss]",
    "[h]", "hh", "ss", "h", "s", "h:mm:ss.000", "hh:mm:ss.0", '"at "h:mm', 'h" h "mm" min"',
    # mixed real-world
    "0.00\\ \\k\\m", '#,##0.00" h"', "0000-000", "000-00-0000", "(000) 000-0000", '#" "??/??', '0.0"°C"',
    '#,##0.00;-#,##0.00;"—"', "#,##0.##", "0.0#", "#,##0.00##", "0.####", "#,##0.0;(#,##0.0)",
    '"+"0.0%;"-"0.0%;0.0%', "General", "0.00;General", "General;-General", '"x"General',
]


def soffice(args, tmp):
    subprocess.run(["soffice", "-env:UserInstallation=file://" + os.path.join(tmp, "profile"), "--headless"] + args,
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def lo_save(src, tmp, kinds=("xlsx:Calc MS Excel 2007 XML", "xls:MS Excel 97"), infilter=None):
    """src saved by LibreOffice in each kind; returns the paths."""
    out = []
    for kind in kinds:
        d = os.path.join(tmp, kind.split(":")[0])
        os.makedirs(d, exist_ok=True)
        args = (["--infilter=" + infilter] if infilter else []) + ["--convert-to", kind, "--outdir", d, src]
        soffice(args, tmp)
        out.append(os.path.join(d, os.path.splitext(os.path.basename(src))[0] + "." + kind.split(":")[0]))
    return out


def lo_shown(path, tmp):
    """LibreOffice's csv-as-shown of the first sheet."""
    d = tempfile.mkdtemp(dir=tmp)
    src = os.path.join(d, "book" + os.path.splitext(path)[1])
    shutil.copy(path, src)
    soffice(["--convert-to", CSV_OUT, "--outdir", d, src], tmp)
    outs = sorted(glob.glob(os.path.join(d, "book*.csv")))
    with open(outs[0], encoding="utf-8", newline="") as f:
        return list(csv.reader(f))


def ours(path):
    html = subprocess.run([PROBE, "--part", "0", path], check=True, stdout=subprocess.PIPE).stdout.decode("utf-8")
    doc = html5lib.parse(html, namespaceHTMLElements=False)
    rows = []
    for tr in doc.iter("tr"):
        row = []
        for td in tr.findall("td"):
            row.append("".join(td.itertext()))
            for _ in range(int(td.get("colspan", "1")) - 1):
                row.append("")
        rows.append(row)
    return rows


def compare(a, b):
    """Equal and total cells over the cells either side has text in."""
    equal = total = 0
    diffs = []
    for r in range(max(len(a), len(b))):
        ra = a[r] if r < len(a) else []
        rb = b[r] if r < len(b) else []
        for c in range(max(len(ra), len(rb))):
            x = ra[c] if c < len(ra) else ""
            y = rb[c] if c < len(rb) else ""
            if not x and not y:
                continue
            total += 1
            if x == y:
                equal += 1
            else:
                diffs.append((r, c, x, y))
    return equal, total, diffs


def formats(tmp):
    codes = []
    for code in list(numbers.BUILTIN_FORMATS.values()) + CODES:
        if code not in codes:
            codes.append(code)
    wb = openpyxl.Workbook()
    ws = wb.active
    for c, code in enumerate(codes, 1):
        for r, v in enumerate(VALUES, 1):
            ws.cell(row=r, column=c, value=v).number_format = code
        ws.cell(row=len(VALUES) + 1, column=c, value="text").number_format = code
    src = os.path.join(tmp, "formats.xlsx")
    wb.save(src)
    good = set(range(len(codes)))
    first = {}
    shares = []
    for path in lo_save(src, tmp):
        truth = lo_shown(path, tmp)
        mine = ours(path)
        equal, total, diffs = compare(mine, truth)
        shares.append((os.path.splitext(path)[1], equal, total))
        for r, c, x, y in diffs:
            good.discard(c)
            first.setdefault(c, (os.path.splitext(path)[1], r, x, y))
        if KEEP:
            shutil.copy(path, os.path.join(KEEP, "formats" + os.path.splitext(path)[1]))
    for c in sorted(first):
        kind, r, x, y = first[c]
        print("code %r %s value %r: %r, LibreOffice %r" % (codes[c], kind, (VALUES + ["text"])[r], x, y))
    for kind, equal, total in shares:
        print("formats%s: %d of %d cells equal (%.1f %%)" % (kind, equal, total, 100.0 * equal / total))
    print("codes equal: %d of %d" % (len(good), len(codes)))
    return shares


def data_tables(tmp):
    tables = []
    for name in ("debian", "ubuntu"):
        path = "/usr/share/distro-info/%s.csv" % name
        if os.path.exists(path):
            tables.append((name, open(path, encoding="utf-8").read()))
    pk = subprocess.run(["dpkg-query", "-W", "-f", "${Package},${Version},${Installed-Size},${Priority}\\n"],
                        stdout=subprocess.PIPE).stdout.decode("utf-8").splitlines()[:1500]
    tables.append(("packages", "package,version,size,priority\n" + "\n".join(pk) + "\n"))
    services = io.StringIO()
    w = csv.writer(services)
    w.writerow(["name", "port", "protocol", "alias"])
    for line in open("/etc/services", encoding="utf-8", errors="replace"):
        parts = line.split("#")[0].split()
        if len(parts) >= 2 and "/" in parts[1]:
            port, proto = parts[1].split("/")
            w.writerow([parts[0], port, proto, " ".join(parts[2:])])
    tables.append(("services", services.getvalue()))
    shares = {}
    for name, text in tables:
        src = os.path.join(tmp, name + ".csv")
        with open(src, "w", encoding="utf-8") as f:
            f.write(text)
        for path in lo_save(src, tmp, infilter=CSV_IN):
            kind = os.path.splitext(path)[1]
            equal, total, diffs = compare(ours(path), lo_shown(path, tmp))
            for r, c, x, y in diffs[:3]:
                print("%s%s %d,%d: %r, LibreOffice %r" % (name, kind, r + 1, c + 1, x, y))
            e, t = shares.get(kind, (0, 0))
            shares[kind] = (e + equal, t + total)
            if KEEP:
                shutil.copy(path, os.path.join(KEEP, name + kind))
    for kind, (equal, total) in sorted(shares.items()):
        print("data%s: %d of %d cells equal (%.1f %%)" % (kind, equal, total, 100.0 * equal / total))


def main():
    with tempfile.TemporaryDirectory() as tmp:
        formats(tmp)
        data_tables(tmp)
    return 0


if __name__ == "__main__":
    sys.exit(main())
