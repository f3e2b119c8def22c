#!/usr/bin/env python3
"""A private PostgreSQL cluster for the database-server tests.

  pg_cluster.py setup STATE      remove what an earlier run left in STATE, make a cluster there, load
                                 the product database and start it; the tests read what they need
                                 from files in STATE (below)
  pg_cluster.py cleanup STATE    stop every server started in STATE and delete it, and the logs the
                                 driver wrote for the test and bench programs
  pg_cluster.py spare STATE NAME a second server of its own (a copy of the loaded cluster, stopped
                                 at first) for a test that stops and starts its server; prints the
                                 port
  pg_cluster.py start STATE NAME | stop STATE NAME | remove STATE NAME
                                 start, stop (fast), or stop and delete that server

The servers run as an unprivileged user: initdb and the server refuse root, so when this runs as
root they run as the user "postgres" (made by the server package) through runuser, in folders
that user owns. They listen on no TCP address: each has a free port number and its socket in
STATE/sock. Logins are by password (scram-sha-256), on the socket too, so that a wrong password
is refused as a site's server refuses it.

Files in STATE after setup:
  port        the main server's port        socket-dir   the socket folder
  login       "user<TAB>password" of the data user, who owns the database "shop"
  admin       "user<TAB>password" of the cluster's superuser
  shop.sqlite the same product rows as an SQLite database
  skip        instead of all of the above, when the server or its ODBC driver is missing: why

When the server binaries or the ODBC driver are missing, setup writes "skip" and succeeds, so that
the tests skip with its reason. A run that was killed leaves servers running in STATE: the next
setup stops them (by the process ids in their postmaster.pid files) before it deletes the folder.
"""
import glob
import os
import pwd
import secrets
import shutil
import signal
import socket
import sqlite3
import subprocess
import sys
import tempfile
import time

SERVER_USER = "postgres"
DATA_USER = "merge_user"
ADMIN_USER = "vrq_admin"
DRIVER = "PostgreSQL Unicode"
PRODUCT_ROWS = 3000
BIG_ROWS = 100000


def bin_dir():
    override = os.environ.get("VRQ_PG_BINDIR")
    candidates = [override] if override else sorted(
        glob.glob("/usr/lib/postgresql/*/bin"), key=lambda p: int(p.split("/")[-2]) if p.split("/")[-2].isdigit() else 0,
        reverse=True)
    for folder in candidates:
        if all(os.access(os.path.join(folder, tool), os.X_OK) for tool in ("initdb", "pg_ctl", "postgres", "psql")):
            return folder
    return None


def run_user():
    """The user the servers run as, or None for the current user (not root)."""
    if os.geteuid() != 0:
        return None
    try:
        pwd.getpwnam(SERVER_USER)
    except KeyError:
        return "missing"
    return SERVER_USER


def as_server_user(args, **kwargs):
    user = run_user()
    command = (["runuser", "-u", user, "--"] + args) if user else args
    return subprocess.run(command, check=True, **kwargs)


def give_to_server_user(path):
    user = run_user()
    if user:
        entry = pwd.getpwnam(user)
        os.chown(path, entry.pw_uid, entry.pw_gid)


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def driver_registered():
    try:
        out = subprocess.run(["odbcinst", "-q", "-d", "-n", DRIVER], capture_output=True, text=True)
    except FileNotFoundError:
        return False
    return out.returncode == 0 and "Driver" in out.stdout


def stop_leftovers(state):
    """Stops every server whose data folder lies in STATE, also those of a killed run."""
    for pidfile in glob.glob(os.path.join(state, "*", "postmaster.pid")):
        try:
            with open(pidfile) as f:
                pid = int(f.readline().strip())
        except (OSError, ValueError):
            continue
        try:
            os.kill(pid, signal.SIGQUIT)  # immediate shutdown of the server and its processes
        except ProcessLookupError:
            continue
        except PermissionError:
            pass
        for _ in range(100):
            try:
                os.kill(pid, 0)
            except ProcessLookupError:
                break
            time.sleep(0.05)
        else:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass


# The communication logs the PostgreSQL driver writes into the temporary folder when its
# registration asks for them (Debian's does), one per process, named after the program.
DRIVER_LOGS = ["psqlodbc_postgres_tests_*.log", "psqlodbc_odbc_bench_*.log"]


def cleanup(state):
    for pattern in DRIVER_LOGS:
        for log in glob.glob(os.path.join(tempfile.gettempdir(), pattern)):
            try:
                os.remove(log)
            except OSError:
                pass
    if not os.path.isdir(state):
        return
    stop_leftovers(state)
    shutil.rmtree(state, ignore_errors=True)


def server_options(state, port):
    return "-c listen_addresses='' -c unix_socket_directories='%s' -p %d -c fsync=off -c full_page_writes=off" % (
        os.path.join(state, "sock"), port)


def pg_ctl(state, folder, action, port=None):
    tools = bin_dir()
    args = [os.path.join(tools, "pg_ctl"), "-D", os.path.join(state, folder), "-w", "-s"]
    if action == "start":
        args += ["-l", os.path.join(state, folder + ".log"), "-o", server_options(state, port), "start"]
    else:
        args += ["-m", "fast", "stop"]
    as_server_user(args, stdout=subprocess.DEVNULL)


def psql(state, port, admin, sql, database="postgres"):
    tools = bin_dir()
    env = dict(os.environ, PGPASSWORD=admin[1])
    as_server_user([os.path.join(tools, "psql"), "-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", os.path.join(state, "sock"),
                    "-p", str(port), "-U", admin[0], "-d", database],
                   input=sql, text=True, env=env, stdout=subprocess.DEVNULL)


# The product rows: a key column with repeated keys (every 7th key twice) and missing keys (every
# 11th row has none), UTF-8 names, NULL prices and dates, numeric prices with two decimals.
NAMES = ["Äpfel", "Crème brûlée", "Smørrebrød", "Żurek", "Ελιά", "Чай", "抹茶", "Café \"Noir\"", "Jalapeño",
         "Straße", "naïve", "Plain"]


def product_rows():
    rows = []
    for i in range(1, PRODUCT_ROWS + 1):
        sku = None if i % 11 == 0 else "SKU-%04d" % (i - 1 if i % 7 == 0 else i)
        name = "%s %d" % (NAMES[i % len(NAMES)], i)
        price = None if i % 13 == 0 else "%d.%02d" % (i % 500, i % 100)
        released = None if i % 17 == 0 else "20%02d-%02d-%02d" % (i % 25, i % 12 + 1, i % 28 + 1)
        note = None if i % 5 else "note %d" % i
        rows.append((i, sku, name, price, released, note))
    # Keys that a careless splice into SQL would break or widen: each names exactly one row.
    for n, key in enumerate(["O'Brien", "semi;colon", "100%", "under_score", "back\\slash", "Grüße", "ключ",
                             'quote"double', "%", "_"], start=PRODUCT_ROWS + 1):
        rows.append((n, key, "special %s" % key, "1.00", "2020-01-01", None))
    return rows


def sql_literal(value):
    if value is None:
        return "NULL"
    return "'" + value.replace("'", "''") + "'"


def load(state, port, admin, login):
    psql(state, port, admin,
         "CREATE ROLE %s LOGIN PASSWORD %s;\nCREATE DATABASE shop OWNER %s ENCODING 'UTF8' TEMPLATE template0;\n"
         % (login[0], sql_literal(login[1]), login[0]))
    rows = product_rows()
    values = ",\n".join("(%d, %s, %s, %s, %s, %s)" % (i, sql_literal(sku), sql_literal(name),
                                                     price if price else "NULL", sql_literal(released), sql_literal(note))
                        for i, sku, name, price, released, note in rows)
    psql(state, port, admin,
         "SET ROLE %s;\n"
         "CREATE TABLE products (id integer PRIMARY KEY, sku text, name text, price numeric(10,2), released date, "
         "note text);\n"
         "INSERT INTO products VALUES %s;\n"
         "CREATE INDEX products_sku ON products (sku);\n"
         "CREATE TABLE big (n integer PRIMARY KEY, label text);\n"
         "INSERT INTO big SELECT g, 'row ' || g || ' ' || repeat('x', 50) FROM generate_series(0, %d) g;\n"
         "ANALYZE products;\nANALYZE big;\n" % (login[0], values, BIG_ROWS - 1), database="shop")
    path = os.path.join(state, "shop.sqlite")
    db = sqlite3.connect(path)
    db.execute("CREATE TABLE products (id INTEGER PRIMARY KEY, sku TEXT, name TEXT, price TEXT, released TEXT, "
               "note TEXT)")
    db.executemany("INSERT INTO products VALUES (?, ?, ?, ?, ?, ?)", rows)
    db.execute("CREATE INDEX products_sku ON products (sku)")
    db.commit()
    db.close()


def write(state, name, text):
    path = os.path.join(state, name)
    with open(os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), "w") as f:
        f.write(text)


def setup(state):
    cleanup(state)
    os.makedirs(state)
    tools = bin_dir()
    user = run_user()
    reason = None
    if not tools:
        reason = "no PostgreSQL server binaries (initdb, pg_ctl, postgres, psql under /usr/lib/postgresql/*/bin): " \
                 "install the packages of scripts/setup.sh (postgresql)"
    elif user == "missing":
        reason = "running as root and there is no user \"postgres\" to run the server as (the postgresql package " \
                 "makes it)"
    elif not driver_registered():
        reason = "the ODBC driver \"%s\" is not registered with unixODBC: install the packages of " \
                 "scripts/setup.sh (odbc-postgresql)" % DRIVER
    if reason:
        write(state, "skip", reason + "\n")
        return
    os.chmod(state, 0o755)
    give_to_server_user(state)
    sock = os.path.join(state, "sock")
    as_server_user(["mkdir", "-m", "0755", sock])
    admin = (ADMIN_USER, secrets.token_hex(12))
    login = (DATA_USER, "Pg-" + secrets.token_hex(10))
    pwfile = os.path.join(state, "admin-password")
    as_server_user(["sh", "-c", "umask 077; cat > '%s'" % pwfile], input=admin[1], text=True)
    as_server_user([os.path.join(tools, "initdb"), "-D", os.path.join(state, "main"), "-U", ADMIN_USER,
                    "--pwfile", pwfile, "--auth", "scram-sha-256", "-E", "UTF8", "--locale", "C.UTF-8", "--no-sync"],
                   stdout=subprocess.DEVNULL)
    os.remove(pwfile)
    port = free_port()
    pg_ctl(state, "main", "start", port)
    load(state, port, admin, login)
    # A stopped copy that spares are made from.
    pg_ctl(state, "main", "stop")
    as_server_user(["cp", "-a", os.path.join(state, "main"), os.path.join(state, "template")])
    pg_ctl(state, "main", "start", port)
    write(state, "admin", "%s\t%s" % admin)
    write(state, "login", "%s\t%s" % login)
    write(state, "socket-dir", sock)
    write(state, "port", str(port))


def spare(state, name):
    target = os.path.join(state, name)
    if os.path.exists(os.path.join(target, "postmaster.pid")):
        pg_ctl(state, name, "stop")
    as_server_user(["rm", "-rf", target])
    as_server_user(["cp", "-a", os.path.join(state, "template"), target])
    port = free_port()
    write(state, name + ".port", str(port))
    print(port)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    action, state = sys.argv[1], os.path.abspath(sys.argv[2])
    if action == "setup":
        setup(state)
    elif action == "cleanup":
        cleanup(state)
    elif action in ("spare", "start", "stop", "remove") and len(sys.argv) == 4:
        name = sys.argv[3]
        if action == "spare":
            spare(state, name)
        elif action == "start":
            with open(os.path.join(state, name + ".port")) as f:
                pg_ctl(state, name, "start", int(f.read()))
        elif action == "stop":
            pg_ctl(state, name, "stop")
        else:
            if os.path.exists(os.path.join(state, name, "postmaster.pid")):
                pg_ctl(state, name, "stop")
            as_server_user(["rm", "-rf", os.path.join(state, name)])
            for extra in (name + ".port", name + ".log"):
                if os.path.exists(os.path.join(state, extra)):
                    os.remove(os.path.join(state, extra))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
