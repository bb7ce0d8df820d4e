"""A headless chromium driven over its DevTools protocol on a pipe (file
descriptors 3 and 4, messages ended by a NUL byte), with the standard library
only: pages keep running between commands, so animation frames and paints
happen as in a window, unlike --dump-dom."""
import json
import os
import shutil
import subprocess


class Chromium:
    def __init__(self, args=()):
        browser = shutil.which("chromium-headless-shell") or shutil.which("chromium")
        if not browser:
            raise SystemExit("chromium-headless-shell is not installed")
        to_r, to_w = os.pipe()
        from_r, from_w = os.pipe()

        def child():
            os.dup2(to_r, 3)
            os.dup2(from_w, 4)

        self.proc = subprocess.Popen(
            [browser, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
             "--remote-debugging-pipe", *args],
            pass_fds=(3, 4), preexec_fn=child, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_r)
        os.close(from_w)
        self.out, self.inp = to_w, from_r
        self.last_id = 0
        self.buf = b""
        self.events = []

    def post(self, method, params=None, session=None):
        self.last_id += 1
        msg = {"id": self.last_id, "method": method, "params": params or {}}
        if session:
            msg["sessionId"] = session
        os.write(self.out, json.dumps(msg).encode() + b"\0")
        return self.last_id

    def send(self, method, params=None, session=None):
        want = self.post(method, params, session)
        while True:
            msg = self.read()
            if msg.get("id") == want:
                if "error" in msg:
                    raise RuntimeError("%s: %s" % (method, msg["error"]))
                return msg["result"]
            if "method" in msg:
                self.events.append(msg)

    def read(self):
        while b"\0" not in self.buf:
            chunk = os.read(self.inp, 1 << 16)
            if not chunk:
                raise RuntimeError("chromium closed its pipe")
            self.buf += chunk
        i = self.buf.index(b"\0")
        msg, self.buf = self.buf[:i], self.buf[i + 1:]
        return json.loads(msg)

    def page(self, url="about:blank"):
        """A new tab; answers its session id."""
        target = self.send("Target.createTarget", {"url": url})["targetId"]
        return self.send("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]

    def evaluate(self, session, expression):
        """The value of an expression, awaited when it is a promise."""
        r = self.send("Runtime.evaluate", {"expression": expression, "awaitPromise": True,
                                           "returnByValue": True}, session)
        if "exceptionDetails" in r:
            raise RuntimeError(str(r["exceptionDetails"]))
        return r["result"].get("value")

    def trace(self, categories, body):
        """Runs body() while tracing; answers the complete ("X") events."""
        self.send("Tracing.start", {"traceConfig": {"includedCategories": categories},
                                    "transferMode": "ReportEvents"})
        body()
        self.post("Tracing.end")
        events = []
        while True:
            msg = self.read()
            if msg.get("method") == "Tracing.dataCollected":
                events += msg["params"]["value"]
            elif msg.get("method") == "Tracing.tracingComplete":
                return [e for e in events if e.get("ph") == "X"]

    def close(self):
        try:
            self.post("Browser.close")
            self.proc.wait(10)
        except Exception:
            self.proc.kill()
            self.proc.wait()
        os.close(self.out)
        os.close(self.inp)
