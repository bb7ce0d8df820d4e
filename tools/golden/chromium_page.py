"""Runs a page in chromium (chromium-headless-shell) and hands back the text its
script left in <pre id=...>."""
import os
import re
import shutil
import subprocess
import tempfile


def pre_text(html, pre_id, window_size=None, extra_args=()):
    browser = shutil.which("chromium-headless-shell") or shutil.which("chromium")
    if not browser:
        raise SystemExit("chromium-headless-shell is not installed")
    args = [browser, "--headless", "--no-sandbox", "--disable-gpu", "--dump-dom"]
    if window_size:
        args.append("--window-size=%d,%d" % window_size)
    args += list(extra_args)
    with tempfile.TemporaryDirectory() as tmp:
        page = os.path.join(tmp, "page.html")
        with open(page, "w", encoding="utf-8") as f:
            f.write(html)
        dom = subprocess.run(args + ["file://" + page], capture_output=True, text=True, check=True).stdout
    return re.search(r'<pre id="%s">(.*?)</pre>' % re.escape(pre_id), dom, re.S).group(1)
