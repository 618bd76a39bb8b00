#!/usr/bin/env python3
"""A stand-in for the label web service, for the tests of its client.

It answers the login, logout and the five stored-procedure endpoints on a
loopback port (HTTP, or HTTPS with --cert/--key) and checks every request
with its own code: the query and body form (UTF-8 both, the query once
its escapes are decoded), the signature (sorted "name=value" texts joined
by "&", the application key appended, MD5 in upper-case hex) and the
compact, strict JSON form of the body and of its "procparams" (no NaN or
Infinity, which Python's reader would take). What it answers comes from a JSON script file that the test
may rewrite between calls; it is read again on every request.

Script members (all optional):
  accounts       {account: password}
  userid, username   the member the login answers with
  login          "ok" | "no_member" | "status500" | "not_json" | "code5" |
                 "stall" (answers after 10 s, or "stall_seconds"),
                 "raw" (a right password is answered with "login_reply")
  login_reply    the whole login reply (any JSON value) for login "raw"
  mode           how procedure calls are answered: "ok", "status500",
                 "not_json", "empty", "array", "nonarray_data", "drop",
                 "no_code", "expire_always", "stall" (answers after 10 s,
                 or "stall_seconds"), "stall_after_headers" (sends the
                 headers of a 2 GB reply, then nothing for 10 s or
                 "stall_seconds"),
                 "width_bomb" (a 60 MB reply of empty objects in its
                 rows), "depth_bomb" (rows nested 100,000 deep),
                 "raw" (every accepted call is answered with "reply"),
                 "text" (every accepted call is answered with the bytes
                 of "reply_text", which need not be JSON)
  status500_procs  procedures answered with HTTP status 500 (a gateway's
                 error page) whatever the mode, as by a service whose one
                 procedure fails
  reply          the whole reply (any JSON value) for mode "raw"
  reply_text     the whole reply as text, sent in UTF-8, for mode "text"
  expire_next    the next N procedure calls answer 1001 (token expired) and
                 forget every token issued so far
  procs          {procedure: {"rows": [...], "resultcode": n,
                               "resultinfo": text}}
  templates      {id: row}: rows of "Mirovad_Lib_Template_Get1Proc", whose
                 XML is left out unless its ModifyTime is after @TIME
  public_procs   procedures that run without a login (an empty token);
                 by default the public template fetch and the print
                 client's logs and news that it sends without a login
  down           true: every request is dropped unanswered, as by a
                 service that is down behind a proxy

The print client's procedures (CLIENT_PROCS) answer success with no rows
unless "procs" names them.

The print client's template procedures ("tqz_Qvk_Template_*") and, when the
store has groups, "tqz_Member_UserGroupListProc" are answered from an
in-memory template store unless "procs" names them (see TemplateStore).

Every raw request is appended to the log file as one JSON line with the
method, path, body and "check": "ok" or what was wrong; a procedure call
also carries "proc" (its name) and "params" (its parameters as an object).
"""
import argparse
import hashlib
import json
import os
import re
import ssl
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

# How long a stalling service holds its answer unless the script says.
STALL_SECONDS = 10
# The length a reply that stalls after its headers announces: far more than
# any client reads.
STALLED_REPLY_BYTES = 2 * 1024 * 1024 * 1024

# Replies that are small in bytes and huge as a tree: 20 million empty
# objects (60 MB), and arrays nested far deeper than any reply.
WIDTH_BOMB_VALUES = 20_000_000
DEPTH_BOMB_LEVELS = 100_000
TIME_RE = re.compile(r"^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}$")
PROC_PATHS = {"sqlhelper", "sqlhelperid", "sqlhelperuid", "sqlhelpernot", "sqlhelpernotuip"}
BODY_KEYS = ["executetype", "proc", "procparams", "returntype", "sign", "sql", "time", "token"]
# The print client's procedures.
CLIENT_PROCS = [
    "tqz_log_SoftInstall_AddProc", "tqz_log_SoftLogin_LoginProc", "tqz_log_SoftLogin_LogoutProc",
    "tqz_Sys_LogLoginProc", "tqz_Sys_LogLogoutProc", "tqz_log_QvkPrint_LogProc",
    "Mirovad_UserInfoEx_GetProc", "tqz_InterActionInfo_GetProc", "tqz_Member_UserGroupListProc",
]
# The installation log, the logout log (sent after the logout), the print
# log and the news are sent without a login.
PUBLIC_PROCS = ["Mirovad_Lib_Template_Get1Proc", "tqz_log_SoftInstall_AddProc",
                "tqz_log_SoftLogin_LogoutProc", "tqz_log_QvkPrint_LogProc", "tqz_InterActionInfo_GetProc"]


def sign(texts, app_key):
    ordered = sorted(texts, key=lambda t: t.encode("utf-16-be"))
    data = ("&".join(ordered) + app_key).encode("utf-8")
    return hashlib.md5(data).hexdigest().upper()


def compact(value):
    # NaN and the infinities are no JSON: the service neither sends nor
    # reads them.
    return json.dumps(value, ensure_ascii=False, separators=(",", ":"), sort_keys=True, allow_nan=False) + "\n"


def no_constant(name):
    raise ValueError("%s is no JSON" % name)


def strict_json(text):
    """The value of a JSON text, refusing what Python reads beside the
    standard (NaN, Infinity) as the service's own reader does."""
    return json.loads(text, parse_constant=no_constant)


class State:
    def __init__(self, args):
        self.args = args
        self.lock = threading.Lock()
        self.tokens = set()
        self.issued = 0
        self.expired_served = 0
        self.script_stamp = None
        self.script = {}

    def load_script(self):
        try:
            st = os.stat(self.args.script)
            stamp = st.st_ino, st.st_mtime_ns, st.st_size
            if stamp != self.script_stamp:
                with open(self.args.script, encoding="utf-8") as f:
                    self.script = json.load(f)
                self.script_stamp = stamp
                self.expired_served = 0
        except (OSError, ValueError):
            self.script = {}
        return self.script

    def new_token(self):
        self.issued += 1
        # Reserved characters and Chinese, so that the client must encode it.
        token = "T%d&#+%% 令" % self.issued
        self.tokens.add(token)
        return token


# ---- the print client's template procedures ----
class TemplateStore:
    """The templates of the print client's template procedures, kept in
    memory.

    The script member "template_store" seeds it: {"user": [rows] (the
    members' print lists, owned by CreateOpr), "private": [rows] (the
    members' own templates, owned by CreateOpr), "group": [rows] (group
    templates, by Group), "groups": [group rows] (answered as the member's
    groups)}. Rows are template records (ID, Name, XML, Thumbnail,
    ModifyTime, Group, Link, ...). A script whose seed differs from the last
    one applied resets the store to it. After every change the whole store
    is written to template_store.json beside the script, where tests read
    it back. Lists leave the XML out; the info procedures send it only when
    the row's ModifyTime is after @TIME. Every add and update stamps
    ModifyTime with a time later than any the store handed out before.
    """

    KINDS = ("user", "private", "group")
    TEMPLATE_FIELDS = {"@ID": "ID", "@CATE": "Cate", "@GROUP": "Group", "@PROVIDER": "Provider",
                       "@TYPE": "Type", "@CONFIG": "Config", "@NAME": "Name", "@THUMB": "Thumbnail",
                       "@XML": "XML", "@LINK": "Link", "@WIDTH": "Width", "@HEIGHT": "Height",
                       "@KEYWORDS": "Keywords", "@REMARK": "Remark", "@STATE": "State"}
    # What each @UPTYPE of an update replaces (beside ModifyOpr).
    INFO_FIELDS = ["Name", "Keywords", "Remark", "State"]
    UPDATE_FIELDS = {0: INFO_FIELDS, 1: INFO_FIELDS + ["XML", "Thumbnail", "Width", "Height"],
                     2: [f for f in TEMPLATE_FIELDS.values() if f != "ID"]}

    def __init__(self, path):
        self.path = path
        self.seed = None
        self.data = {kind: [] for kind in self.KINDS}
        self.last_time = ""

    def sync(self, script):
        seed = script.get("template_store")
        if seed == self.seed:
            return
        self.seed = json.loads(json.dumps(seed))
        seed = seed or {}
        self.data = {kind: [dict(row) for row in seed.get(kind, [])] for kind in self.KINDS}
        if "groups" in seed:
            self.data["groups"] = [dict(row) for row in seed["groups"]]
        self.save()

    def save(self):
        tmp = self.path + ".tmp"
        with open(tmp, "w", encoding="utf-8") as f:
            json.dump(self.data, f, ensure_ascii=False)
        os.replace(tmp, self.path)

    def now(self):
        stamp = time.strftime("%Y-%m-%d %H:%M:%S")
        if stamp <= self.last_time:
            later = time.mktime(time.strptime(self.last_time, "%Y-%m-%d %H:%M:%S")) + 1
            stamp = time.strftime("%Y-%m-%d %H:%M:%S", time.localtime(later))
        self.last_time = stamp
        return stamp

    def find(self, kind, key, value):
        return [row for row in self.data[kind] if row.get(key) == value]

    @staticmethod
    def listed(rows):
        return [{k: v for k, v in row.items() if k != "XML"} for row in rows]

    @staticmethod
    def in_state(row, state):
        return state == -1 or row.get("State", 1) == state

    def answer(self, proc, params):
        """(resultcode, rows) for a procedure the store answers, else None."""
        if proc == "tqz_Member_UserGroupListProc":
            return (0, self.data["groups"]) if "groups" in self.data else None
        prefix = "tqz_Qvk_Template_"
        if not proc.startswith(prefix):
            return None
        action = proc[len(prefix):]
        uid, gid, state = params.get("@UID"), params.get("@GID"), params.get("@STATE", -1)
        if action == "UserListProc":
            return 0, self.listed(r for r in self.find("user", "CreateOpr", uid) if self.in_state(r, state))
        if action == "PrivateListProc":
            return 0, self.listed(self.find("private", "CreateOpr", uid))
        if action == "GroupListProc":
            return 0, self.listed(r for r in self.find("group", "Group", gid) if self.in_state(r, state))
        if action in ("UserExistProc", "GroupExistProc"):
            kind, key, owner = ("user", "CreateOpr", uid) if action == "UserExistProc" else ("group", "Group", gid)
            rows = [r for r in self.find(kind, key, owner) if r.get("Name") == params.get("@NAME")]
            return 0, [{"ID": r["ID"]} for r in rows[:1]]
        if action in ("UserInfoProc", "GroupInfoProc", "PrivateInfoProc"):
            kind = {"UserInfoProc": "user", "GroupInfoProc": "group", "PrivateInfoProc": "private"}[action]
            rows = [dict(r) for r in self.find(kind, "ID", params.get("@ID"))[:1]]
            for row in rows:
                if not row.get("ModifyTime", "") > params.get("@TIME", ""):
                    row.pop("XML", None)
            return 0, rows
        if action in ("UserAddProc", "GroupAddProc"):
            kind = "user" if action == "UserAddProc" else "group"
            if self.find(kind, "ID", params.get("@ID")):
                return 2, []
            row = {field: params.get(name) for name, field in self.TEMPLATE_FIELDS.items()}
            row["CreateOpr"] = row["ModifyOpr"] = params.get("@CREATEOPR")
            row["CreateTime"] = row["ModifyTime"] = self.now()
            self.data[kind].append(row)
            self.save()
            return 0, []
        if action in ("UserUpdateProc", "GroupUpdateProc"):
            kind = "user" if action == "UserUpdateProc" else "group"
            rows = self.find(kind, "ID", params.get("@ID"))
            fields = self.UPDATE_FIELDS.get(params.get("@UPTYPE"))
            if not rows or fields is None:
                return 2, []
            names = {field: name for name, field in self.TEMPLATE_FIELDS.items()}
            for field in fields:
                rows[0][field] = params.get(names[field])
            rows[0]["ModifyOpr"] = params.get("@MODIFYOPR")
            rows[0]["ModifyTime"] = self.now()
            self.save()
            return 0, []
        return None


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def record(self, body, check):
        entry = {"method": self.command, "path": self.path, "body": body, "check": check}
        try:
            request = strict_json(body) if body else None
            if isinstance(request, dict) and isinstance(request.get("proc"), str):
                entry["proc"] = request["proc"]
                entry["params"] = strict_json(request.get("procparams") or "null") or {}
        except ValueError:
            pass
        with STATE.lock:
            with open(STATE.args.log, "a", encoding="utf-8") as f:
                f.write(json.dumps(entry, ensure_ascii=False) + "\n")

    def reply(self, status, payload):
        data = payload if isinstance(payload, bytes) else compact(payload).encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", "application/json; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def stall_after_headers(self, script):
        self.send_response(200)
        self.send_header("Content-Type", "application/json; charset=utf-8")
        self.send_header("Content-Length", str(STALLED_REPLY_BYTES))
        self.end_headers()
        self.wfile.flush()
        time.sleep(script.get("stall_seconds", STALL_SECONDS))
        self.drop()

    def result(self, code, info="", data=None):
        return {"resultcode": code, "resultinfo": info, "version": "1", "resultdata": data}

    def split(self):
        parsed = urllib.parse.urlsplit(self.path)
        parts = [p for p in parsed.path.split("/") if p]
        try:
            query = urllib.parse.parse_qs(parsed.query, keep_blank_values=True, errors="strict")
        except UnicodeDecodeError:
            # Escapes of bytes that are no UTF-8: no query the service
            # reads (parts None), rather than one with U+FFFD in it.
            return None, {}, {}
        return parts, {k: v[0] for k, v in query.items()}, query

    def drop(self):
        self.close_connection = True
        self.connection.shutdown(2)

    def do_GET(self):
        parts, query, multi = self.split()
        with STATE.lock:
            script = STATE.load_script()
        if script.get("down"):
            self.record("", "down")
            return self.drop()
        base = STATE.args.base.strip("/").split("/")
        if parts is None:
            self.record("", "query is no UTF-8")
            return self.reply(404, b"")
        if not parts or parts[:-1] != base or any(len(v) != 1 for v in multi.values()):
            self.record("", "bad path or repeated query member")
            return self.reply(404, b"")
        if parts[-1] == "login":
            return self.login(query, script)
        if parts[-1] == "loginout":
            return self.logout(query, script)
        self.record("", "unknown endpoint")
        self.reply(404, b"")

    def login(self, query, script):
        keys = ["user", "pwd", "time", "sid", "mid", "sign"]
        check = "ok"
        if sorted(query) != sorted(keys):
            check = "login query members %s" % sorted(query)
        elif not TIME_RE.match(query["time"]):
            check = "bad time %r" % query["time"]
        elif query["sign"] != sign(["%s=%s" % (k, query[k]) for k in keys[:-1]], STATE.args.app_key):
            check = "bad signature"
        self.record("", check)
        if check != "ok":
            return self.reply(200, self.result(9, check))
        mode = script.get("login", "ok")
        if mode == "stall":
            time.sleep(script.get("stall_seconds", STALL_SECONDS))
        if mode == "status500":
            return self.reply(500, self.result(0))
        if mode == "not_json":
            return self.reply(200, b"<html>maintenance</html>")
        password = script.get("accounts", {}).get(query["user"])
        if password is None or hashlib.md5(password.encode("utf-8")).hexdigest().upper() != query["pwd"]:
            return self.reply(200, {"Result": self.result(2, "wrong account or password")})
        if mode == "code5":
            return self.reply(200, {"Result": self.result(5, "locked")})
        if mode == "raw":
            return self.reply(200, script.get("login_reply"))
        with STATE.lock:
            token = STATE.new_token()
        member = {"token": token, "userid": script.get("userid", 7), "username": script.get("username", "")}
        if mode == "no_member":
            return self.reply(200, {"Result": self.result(0)})
        self.reply(200, {"Result": self.result(0), "Member": member})

    def logout(self, query, script):
        check = "ok"
        if sorted(query) != ["sign", "time", "token"]:
            check = "logout query members %s" % sorted(query)
        elif query["sign"] != sign(["time=" + query["time"], "token=" + query["token"]], STATE.args.app_key):
            check = "bad signature"
        self.record("", check)
        if check != "ok":
            return self.reply(200, self.result(9, check))
        with STATE.lock:
            known = query["token"] in STATE.tokens
            STATE.tokens.discard(query["token"])
        self.reply(200, self.result(0 if known else 1001, "" if known else "token expired"))

    def do_POST(self):
        parts, query, multi = self.split()
        length = int(self.headers.get("Content-Length", "0"))
        raw = self.rfile.read(length)
        body = raw.decode("utf-8", "replace")
        with STATE.lock:
            script = STATE.load_script()
        base = STATE.args.base.strip("/").split("/")
        if script.get("down"):
            self.record(body, "down")
            return self.drop()
        check = self.check_post(parts, base, query, multi, raw)
        self.record(body, check)
        if check != "ok":
            return self.reply(200, self.result(9, check))
        request = strict_json(raw.decode("utf-8"))
        if request["proc"] in script.get("status500_procs", []):
            return self.reply(500, self.result(0))
        mode = script.get("mode", "ok")
        if mode == "stall":
            time.sleep(script.get("stall_seconds", STALL_SECONDS))
        if mode == "stall_after_headers":
            return self.stall_after_headers(script)
        if mode == "drop":
            return self.drop()
        if mode == "status500":
            return self.reply(500, self.result(0))
        if mode == "not_json":
            return self.reply(200, b"Internal error")
        if mode == "empty":
            return self.reply(200, b"")
        if mode == "array":
            return self.reply(200, [self.result(0)])
        if mode == "no_code":
            return self.reply(200, {"resultinfo": "", "resultdata": []})
        if mode == "width_bomb":
            return self.reply(200, b'{"resultcode":0,"resultdata":[' + b"{}," * WIDTH_BOMB_VALUES + b"{}]}")
        if mode == "depth_bomb":
            nested = b"[" * DEPTH_BOMB_LEVELS + b"]" * DEPTH_BOMB_LEVELS
            return self.reply(200, b'{"resultcode":0,"resultdata":' + nested + b"}")
        if mode == "raw":
            return self.reply(200, script.get("reply"))
        if mode == "text":
            return self.reply(200, script.get("reply_text", "").encode("utf-8"))
        with STATE.lock:
            expire = mode == "expire_always" or STATE.expired_served < script.get("expire_next", 0)
            if expire:
                STATE.expired_served += 1
                STATE.tokens.clear()
            public = script.get("public_procs", PUBLIC_PROCS)
            known = request["token"] in STATE.tokens or (request["token"] == "" and request["proc"] in public)
        if expire or not known:
            return self.reply(200, self.result(1001, "token expired"))
        if mode == "nonarray_data":
            return self.reply(200, self.result(0, "", {"rows": 1}))
        params = strict_json(request["procparams"]) or {}
        proc = request["proc"]
        if proc == "Mirovad_Lib_Template_Get1Proc":
            return self.reply(200, self.result(0, "", self.template_rows(script, params)))
        # ---- the print client's template procedures ----
        if proc not in script.get("procs", {}):
            with STATE.lock:
                TEMPLATES.sync(script)
                stored = TEMPLATES.answer(proc, params)
            if stored is not None:
                rows = stored[1] if request["returntype"] == "2" else None
                return self.reply(200, self.result(stored[0], "", rows))
        answer = script.get("procs", {}).get(proc)
        if answer is None and proc in CLIENT_PROCS:
            answer = {}
        if answer is None:
            return self.reply(200, self.result(3, "unknown procedure " + proc))
        code = answer.get("resultcode", 0)
        rows = answer.get("rows", []) if request["returntype"] == "2" else None
        self.reply(200, self.result(code, answer.get("resultinfo", ""), rows))

    def template_rows(self, script, params):
        row = script.get("templates", {}).get(params.get("@ID"))
        if row is None:
            return []
        row = dict(row)
        if not row.get("ModifyTime", "") > params.get("@TIME", ""):
            row.pop("XML", None)
        return [row]

    def check_post(self, parts, base, query, multi, raw):
        if parts is None:
            return "query is no UTF-8"
        if not parts or parts[:-1] != base or parts[-1] not in PROC_PATHS:
            return "bad path"
        if sorted(multi) != ["token"] or len(multi["token"]) != 1:
            return "query must carry the token alone"
        if self.headers.get("Content-Type") != "application/json":
            return "content type %r" % self.headers.get("Content-Type")
        try:
            text = raw.decode("utf-8")
            request = strict_json(text)
        except ValueError:
            return "body is not UTF-8 JSON"
        if not isinstance(request, dict) or sorted(request) != BODY_KEYS:
            return "body members"
        if any(not isinstance(request[k], str) for k in BODY_KEYS):
            return "body member not a string"
        if text != compact(request):
            return "body not in compact form"
        if request["token"] != query["token"]:
            return "query token differs from body token"
        if request["executetype"] != "1":
            return "executetype"
        if request["returntype"] not in ("0", "2") or request["sql"] != "":
            return "returntype or sql"
        if not TIME_RE.match(request["time"]):
            return "bad time"
        try:
            params = strict_json(request["procparams"])
        except ValueError:
            return "procparams not JSON"
        if params is not None and not isinstance(params, dict):
            return "procparams not an object"
        if request["procparams"] != compact(params):
            return "procparams not in compact form"
        signed = ["%s=%s" % (k, request[k]) for k in BODY_KEYS if k != "sign"]
        if request["sign"] != sign(signed, STATE.args.app_key):
            return "bad signature"
        return "ok"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--script", required=True)
    parser.add_argument("--app-key", required=True)
    parser.add_argument("--base", default="/rest/qrb2c")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    args = parser.parse_args()
    global STATE
    STATE = State(args)
    global TEMPLATES
    TEMPLATES = TemplateStore(os.path.join(os.path.dirname(os.path.abspath(args.script)), "template_store.json"))
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    tmp = args.port_file + ".tmp"
    with open(tmp, "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(tmp, args.port_file)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
