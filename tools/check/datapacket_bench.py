#!/usr/bin/python3
"""Runs BM_DatapacketTable100kGrouped of bench_reports and, in the same run,
xsltproc (the libxslt command) over the same 100,000-row packet with an equivalent
grouping stylesheet (group header rows by region and city, data rows with the
amount formatted, a total row after each group and one at the end, found through
keys). Prints both times, their ratio, and the peak memory of `reportprobe table`
on the packet beside the packet's size (and xsltproc's).

    tools/check/datapacket_bench.py [bench_reports] [reportprobe]   (from the source root)
"""
import json
import os
import subprocess
import sys
import tempfile
import time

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


def run(cmd, out=subprocess.DEVNULL):
    """Wall time and peak resident memory (KB) of one command."""
    start = time.perf_counter()
    p = subprocess.Popen(cmd, stdout=out)
    _, status, usage = os.wait4(p.pid, 0)
    if status:
        raise SystemExit("%s failed" % cmd[0])
    return time.perf_counter() - start, usage.ru_maxrss


def main():
    bench = sys.argv[1] if len(sys.argv) > 1 else "build/bench/bench_reports"
    probe = sys.argv[2] if len(sys.argv) > 2 else "build/src/reports/reportprobe"
    with tempfile.TemporaryDirectory() as tmp:
        xml = os.path.join(tmp, "packet.xml")
        xsl = os.path.join(tmp, "group.xsl")
        with open(xml, "w") as f:
            f.write(packet_xml())
        with open(xsl, "w") as f:
            f.write(STYLESHEET)
        out = subprocess.run([bench, "--benchmark_filter=BM_DatapacketTable100kGrouped", "--benchmark_format=json",
                              "--benchmark_repetitions=3"], check=True, stdout=subprocess.PIPE, text=True).stdout
        runs = [b for b in json.loads(out)["benchmarks"] if b.get("run_type") == "iteration"]
        engine = min(b["real_time"] for b in runs) / 1000
        xslt = []
        for _ in range(3):
            t, xslt_rss = run(["xsltproc", "-o", os.path.join(tmp, "out.html"), xsl, xml])
            xslt.append(t)
        _, probe_rss = run([probe, "table", xml])
        size = os.path.getsize(xml)
    print("engine   %.3f s (best of 3)" % engine)
    print("xsltproc %.3f s (best of 3)" % min(xslt))
    print("ratio    %.2f (target at most 1)" % (engine / min(xslt)))
    print("packet %.1f MB; reportprobe table peak %.1f MB (%.2fx, target at most 4x); xsltproc peak %.1f MB"
          % (size / 1e6, probe_rss / 1024, probe_rss * 1024 / size, xslt_rss / 1024))


if __name__ == "__main__":
    main()
