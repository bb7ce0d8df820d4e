#!/usr/bin/python3
"""Runs BM_DatapacketTable100kGrouped of bench_reports and, in the same run,
xsltproc (the libxslt command) over the same 100,000-row packet with an equivalent
grouping stylesheet (group header rows by region and city, data rows with the
amount formatted, a total row after each group and one at the end, found through
keys). Prints both times, their ratio, and the peak memory of `reportprobe table`
on the packet beside the packet's size (and xsltproc's).

The times run pinned to one core, in turn, several rounds (tools/check/pinned.py);
the median ratio is reported.

    tools/check/datapacket_bench.py [bench_reports] [reportprobe]   (from the source root)
"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pinned  # noqa: E402

STYLESHEET = """<?xml version="1.0"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html"/>
<xsl:key name="g" match="R" use="concat(@region, '|', @city)"/>
<xsl:template match="/datapacket">
<table><thead><tr><th>id</th><th>region</th><th>city</th><th>amount</th><th>quantity</th></tr></thead><tbody>
<xsl:for-each select="rowdata/R[generate-id() = generate-id(key('g', concat(@region, '|', @city))[1])]">
<xsl:variable name="rows" select="key('g', concat(@region, '|', @city))"/>
<tr class="group"><td><xsl:value-of select="@region"/></td><td colspan="4"><xsl:value-of select="@city"/></td></tr>
<xsl:for-each select="$rows"><tr id="{@id}" region="{@region}" city="{@city}" amount="{@amount}" quantity="{@quantity}">
<td field="id"><xsl:value-of select="@id"/></td><td field="region"><xsl:value-of select="@region"/></td>
<td field="city"><xsl:value-of select="@city"/></td><td field="amount"><xsl:value-of select="format-number(@amount, '0.00')"/></td>
<td field="quantity"><xsl:value-of select="@quantity"/></td></tr></xsl:for-each>
<tr class="total"><td/><td/><td/><td><xsl:value-of select="format-number(sum($rows/@amount), '0.00')"/></td>
<td><xsl:value-of select="sum($rows/@quantity)"/></td></tr>
</xsl:for-each></tbody><tfoot><tr class="total"><td/><td/><td/>
<td><xsl:value-of select="format-number(sum(rowdata/R/@amount), '0.00')"/></td>
<td><xsl:value-of select="sum(rowdata/R/@quantity)"/></td></tr></tfoot></table>
</xsl:template>
</xsl:stylesheet>
"""


def packet_xml():
    """The packet of BigPacketText in bench/reports/datapacket_bench.cpp."""
    rows = []
    for i in range(100000):
        c = i * 37 % 10000
        rows.append('<R id="%d" region="r%d" city="c%d" amount="%d.%02d" quantity="%d"/>'
                    % (i, i // 12500, i // 500 % 25, c // 100, c % 100, i % 50 + 1))
    return ('<datapacket><metadata group="region,city"><fields><field name="id"/><field name="region"/>'
            '<field name="city"/><field name="amount" total="sum" format="0.00"/>'
            '<field name="quantity" total="sum"/></fields></metadata><rowdata>' + "".join(rows) +
            '</rowdata></datapacket>')


def main():
    bench = sys.argv[1] if len(sys.argv) > 1 else "build/bin/bench_reports"
    probe = sys.argv[2] if len(sys.argv) > 2 else "build/bin/reportprobe"
    with tempfile.TemporaryDirectory() as tmp:
        xml = os.path.join(tmp, "packet.xml")
        xsl = os.path.join(tmp, "group.xsl")
        with open(xml, "w") as f:
            f.write(packet_xml())
        with open(xsl, "w") as f:
            f.write(STYLESHEET)
        cpu = pinned.pin()
        print("pinned to cpu %d, load %.1f" % (cpu, os.getloadavg()[0]))
        xslt_cmd = ["xsltproc", "-o", os.path.join(tmp, "out.html"), xsl, xml]

        def xslt():
            return pinned.timed_cmd(xslt_cmd)[0]
        pairs = pinned.rounds(bench, "BM_DatapacketTable100kGrouped", xslt)
        pinned.report("100,000 rows, two group levels with totals", pairs, "xsltproc", "1")
        probe_rss = pinned.peak_kb([probe, "table", xml])
        xslt_rss = pinned.peak_kb(xslt_cmd)
        size = os.path.getsize(xml)
    print("packet %.1f MB; reportprobe table peak %.1f MB (%.2fx, target at most 4x); xsltproc peak %.1f MB"
          % (size / 1e6, probe_rss / 1024, probe_rss * 1024 / size, xslt_rss / 1024))


if __name__ == "__main__":
    main()
