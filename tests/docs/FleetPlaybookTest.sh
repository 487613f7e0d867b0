#!/usr/bin/env bash
# The fleet playbook of docs/fleet, run as an operator runs it: sites are
# site machines reached by local connections, each flashing three simulated
# routers; one router of site-b refuses the image. Six runs, in order:
#   rollout  both sites, with the release's key (zentrova_trusted_key) and the
#            image's signature, made here with minisign: the reports come home
#            beside the inventory, name the signer and say which router did
#            not finish and why;
#   check    --check, where site-b's image is missing and site-c names another
#            digest: those two fail, site-a predicts "ok", no router is touched;
#   again    the same rollout once more: site-a is "ok" with nothing written,
#            site-b writes again only into the router that did not finish;
#   canary   another image with site-b as the canary site (zentrova_serial=1)
#            and zentrova_canary=2: its failure stops the rollout before
#            site-a, and its own third router is skipped;
#   status   site-d, whose third router refuses the status query: the site
#            stops at its routers' status, none of them written, and the
#            failure names that router with its state and cause;
#   tampered site-a's and site-b's images with one byte changed and the old
#            signature: each site's check refuses the image, and site-c, whose
#            image is the signed one, stops with them; no router is connected.
# On failure it prints what explains it: every report's routers and causes,
# and each simulator's log.
#   FleetPlaybookTest.sh BIN_DIR DOCS_FLEET_DIR IMAGE
set -euo pipefail
bin=$1 playbook_dir=$2 image=$3

if ! command -v ansible-playbook >/dev/null; then
  echo "SKIP: ansible-playbook is not installed (Debian: ansible-core)"
  exit 77
fi
if ! command -v minisign >/dev/null; then
  echo "SKIP: minisign is not installed (Debian: minisign)"
  exit 77
fi

work=$(mktemp -d)
sims=()

explain() {
  echo "=== The reports: each router's result and cause"
  find "$work" -name '*.json' -not -path "$work/ansible/*" | sort | while read -r report; do
    echo "--- ${report#"$work"/}"
    python3 - "$report" <<'PY' || cat "$report"
import json, sys
report = json.load(open(sys.argv[1]))
print("image:", (report.get("image") or {}).get("sha256"), "totals:", report.get("totals"))
for r in report.get("routers", []):
    print(" ", r.get("router"), r.get("result"), r.get("ending"), r.get("cause", ""))
PY
  done
  local log
  for log in "$work"/*.sim; do
    echo "=== Simulator ${log##*/}"
    cat "$log"
  done
}

finish() {
  local status=$?
  set +e
  ((status == 0)) || explain
  local pid
  for pid in "${sims[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${sims[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
  exit "$status"
}
trap finish EXIT

fail() {
  echo "FAILED: $*"
  exit 1
}

# Starts a simulated site of three routers that serves every run of the test
# (each later run finds the routers as the run before left them); its router
# list goes to SITE.ports, its log to SITE.sim.
start_site() {
  local site=$1
  shift
  "$bin/zentrova-router-sim" --listen 127.0.0.1:0 --routers 3 "$@" >"$work/$site.sim" 2>&1 &
  sims+=($!)
  for _ in $(seq 100); do
    (($(grep -c '^listening on' "$work/$site.sim" || true) == 3)) && break
    kill -0 "${sims[-1]}" 2>/dev/null || fail "the simulator of $site ended at its start"
    sleep 0.1
  done
  grep '^listening on' "$work/$site.sim" | sed 's/^listening on //' >"$work/$site.ports"
  (($(wc -l <"$work/$site.ports") == 3)) || fail "the simulator of $site did not start"
}
start_site site-a --scenario ready
start_site site-b --scenario ready --scenario 1=nak:start:0x0040
start_site site-d --scenario ready --scenario 2=nak:query:0x8000

# How many start frames each router of every site has received so far.
starts() {
  local site port
  for site in site-a site-b; do
    while read -r port; do
      echo "$site $port $(grep -c "^$port: \[[0-9]*\] start " "$work/$site.sim" || true)"
    done < <(sed 's/.*://' "$work/$site.ports")
  done
}

# One site of an inventory: SITE PORTS_FILE [VARIABLE: VALUE]...
site_entry() {
  local site=$1 ports=$2
  shift 2
  echo "    $site:"
  echo "      ansible_connection: local"
  echo "      ansible_python_interpreter: \"{{ ansible_playbook_python }}\""
  echo "      zentrova_work_dir: $work/$site"
  local line
  for line in "$@"; do echo "      $line"; done
  echo "      routers:"
  sed 's/^/        - /' "$work/$ports.ports"
}
inventory_head() {
  echo "sites:"
  echo "  hosts:"
}

# Each site machine has its own copy of the image, as real ones do: here they
# share one machine, where two zentrova-cli preparing the same file at the
# same moment would stop the second ("another program holds the file").
sha256() { sha256sum "$1" | cut -d' ' -f1; }
for site in site-a site-b site-c; do
  cp "$image" "$work/$site.img"
  cp "$image" "$work/$site-other.img"
  printf 'another build' >>"$work/$site-other.img"
done
digest=$(sha256 "$image")
other_digest=$(sha256 "$work/site-a-other.img")

# The release's key and the image's signature, kept on the control machine
# in a folder of their own.
mkdir "$work/release"
minisign -G -W -p "$work/release/release.pub" -s "$work/release/release.key" >/dev/null
cp "$image" "$work/release/fw.img"
minisign -S -s "$work/release/release.key" -m "$work/release/fw.img" -t "release 3.0.1" >/dev/null
key_id=$(sed -n '1s/.* //p' "$work/release/release.pub")

export XDG_CONFIG_HOME=$work/config # the window settings of this test alone
export ANSIBLE_HOME=$work/ansible ANSIBLE_LOCAL_TEMP=$work/ansible/tmp ANSIBLE_NOCOLOR=1
export ANSIBLE_RETRY_FILES_ENABLED=0 ANSIBLE_HOST_KEY_CHECKING=0
touch "$work/started"

# play NAME INVENTORY ARGUMENTS...: runs the playbook with the inventory of
# that name in the test's folder, as an operator does from another folder
# (cwd/); its output goes to NAME.log and is shown, its exit status to $status.
mkdir "$work/cwd"
play() {
  local name=$1 inventory=$2
  shift 2
  status=0
  (cd "$work/cwd" && ansible-playbook -i "$work/$inventory" "$playbook_dir/flash.yml" \
    -e "zentrova_cli_path=$bin/zentrova-cli" -e zentrova_timeout=10 "$@") \
    >"$work/$name.log" 2>&1 || status=$?
  echo "=== $name: ansible-playbook ... $* (exit status $status)"
  cat "$work/$name.log"
}

# Reads a run's log: the recap of each site and how each task ended there.
cat >"$work/play_log.py" <<'PY'
import re

def recap(log):
    """{site: {"ok": n, "changed": n, "failed": n, ...}} from the PLAY RECAP."""
    text = open(log).read().split("PLAY RECAP")[-1]
    return {m[1]: {k: int(v) for k, v in re.findall(r"(\w+)=(\d+)", m[2])}
            for m in re.finditer(r"^(\S+)\s+:\s+(.*)$", text, re.M)}

def outcome(log, task, site):
    """How TASK ended on SITE: ok, changed, skipping, fatal (None: not run)."""
    sections = re.split(r"^TASK \[", open(log).read(), flags=re.M)
    for section in sections[1:]:
        if section.startswith(task + "]"):
            m = re.search(r"^(ok|changed|skipping|fatal|failed): \[" + re.escape(site) + r"\]",
                          section, re.M)
            return m[1] if m else None
    return None

def report(path):
    import json
    return json.load(open(path))
PY

echo "=== rollout"
{
  inventory_head
  site_entry site-a site-a
  site_entry site-b site-b
} >"$work/inventory.yml"
# `image`, the variable's first name, still names the image. The key is
# named from the folder ansible-playbook runs in.
play rollout inventory.yml -e "image=$work/{{ inventory_hostname }}.img" \
  -e zentrova_trusted_key=../release/release.pub \
  -e "zentrova_image_signature=$work/release/fw.img.minisig"
((status == 2)) || fail "site-b has a router that did not finish: exit status 2 expected"
! grep -q 'reserved name' "$work/rollout.log" || fail "a variable uses a name Ansible reserves"
[[ -z $(find "$playbook_dir" -newer "$work/started") ]] ||
  fail "the playbook wrote into its own folder: $(find "$playbook_dir" -newer "$work/started")"
python3 - "$work" "$digest" "$key_id" <<'PY'
import sys
work, digest, key_id = sys.argv[1:4]
sys.path.insert(0, work)
from play_log import outcome, recap, report
def check(site, finished, failed):
    r = report(f"{work}/reports/{site}.json")  # beside the inventory
    assert r["format"] == "zentrova-report" and r["version"] == 2, r
    assert r["image"]["sha256"] == digest, r["image"]
    # The run checked the copies beside the image: the release's key signed it.
    assert r["image"].get("signature") == {"keyId": key_id, "trustedComment": "release 3.0.1"}, r
    routers = [x["router"] for x in r["routers"]]
    expected = open(f"{work}/{site}.ports").read().split()
    assert routers == expected, (site, routers, expected)
    totals = r["totals"]
    assert (totals["finished"], totals["failed"]) == (finished, failed), (site, totals)
    return r
check("site-a", 3, 0)
b = check("site-b", 2, 1)
assert b["routers"][1]["ending"] == "nak" and b["routers"][1]["nakCode"] == 0x40, b["routers"][1]
log = f"{work}/rollout.log"
assert outcome(log, "Write the image into the routers", "site-a") == "changed"
assert outcome(log, "Write the image into the routers", "site-b") == "changed"
sites = recap(log)
assert sites["site-a"]["failed"] == 0 and sites["site-b"]["failed"] == 1, sites
# The failure names the router and its cause.
assert "the router refused with NAK code 0x0040" in open(log).read()
print("both reports came home and tell each router's result")
PY
# The documentation's jq line, as printed, from the inventory's folder.
if command -v jq >/dev/null; then
  jq_line=$(grep -m1 '^    jq ' "$playbook_dir/../fleet.md" | sed 's/^    //')
  echo "\$ $jq_line"
  jq_out=$(cd "$work" && bash -c "$jq_line")
  echo "$jq_out"
  expected=$(sed -n 2p "$work/site-b.ports")
  [[ $jq_out == "$expected"$'\t'nak$'\t'* && $(wc -l <<<"$jq_out") == 1 ]] ||
    fail "the jq line of docs/fleet.md should name $expected alone"
fi
starts >"$work/starts-after-rollout"
cp -r "$work/reports" "$work/reports-after-rollout"

echo "=== check"
{
  inventory_head
  site_entry site-a site-a "zentrova_image: $work/site-a.img" "zentrova_sha256: $digest"
  site_entry site-b site-b "zentrova_image: $work/missing.img"
  site_entry site-c site-a "zentrova_image: $work/site-c.img" "zentrova_sha256: $other_digest"
} >"$work/check.yml"
play check check.yml --check
((status == 2)) || fail "check mode must fail where the run could not start"
starts | diff "$work/starts-after-rollout" - || fail "check mode sent a start frame"
diff -r "$work/reports-after-rollout" "$work/reports" || fail "check mode brought a report home"
[[ ! -e $work/site-c ]] || fail "check mode created site-c's folder"
python3 - "$work" "$digest" "$other_digest" <<'PY'
import sys
work, digest, other = sys.argv[1:4]
sys.path.insert(0, work)
from play_log import outcome, recap
log = f"{work}/check.log"
text = open(log).read()
sites = recap(log)
# site-a would start and write nothing: green, and "ok".
assert sites["site-a"]["failed"] == 0 and sites["site-a"]["changed"] == 0, sites
assert outcome(log, "What the run writes", "site-a") == "ok"
assert "nothing: every router of the last report finished" in text
# site-b: its image is missing, said by zentrova-cli's own words.
assert sites["site-b"]["failed"] == 1, sites
assert outcome(log, "Check the run (download --dry-run)", "site-b") == "fatal"
assert f"cannot open {work}/missing.img: no such file or folder" in text
# site-c: the image is not the release's: the check's dry run says so.
assert sites["site-c"]["failed"] == 1, sites
assert outcome(log, "Check the run (download --dry-run)", "site-c") == "fatal"
assert f"site-c.img is {digest}, not the one given" in text
print("check mode starts where the run would, fails where it could not, and touches nothing")
PY

echo "=== again"
play again inventory.yml -e "image=$work/{{ inventory_hostname }}.img"
((status == 2)) || fail "site-b's refusing router still does not finish: exit status 2 expected"
starts >"$work/starts-after-again"
python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
sys.path.insert(0, work)
from play_log import outcome, recap, report
log = f"{work}/again.log"
sites = recap(log)
# Nothing left to write at site-a: "ok", nothing changed anywhere.
assert sites["site-a"]["changed"] == 0 and sites["site-a"]["failed"] == 0, sites
assert outcome(log, "Write the image into the routers", "site-a") == "ok"
# site-b wrote again only into the router that had refused, which refused
# again: nothing written, so not "changed".
assert outcome(log, "Write the image into the routers", "site-b") == "ok"
b = report(f"{work}/reports/site-b.json")
refusing = open(f"{work}/site-b.ports").read().split()[1]
assert [(r["router"], r["ending"]) for r in b["routers"]] == [(refusing, "nak")], b["routers"]
# The simulators saw it so: one new start frame, at the refusing router.
before = open(f"{work}/starts-after-rollout").read().split("\n")
after = open(f"{work}/starts-after-again").read().split("\n")
changed = [(b, a) for b, a in zip(before, after) if b != a]
port = refusing.split(":")[1]
assert len(changed) == 1 and changed[0][1].split()[:2] == ["site-b", port], changed
print("the second run wrote only where the first did not finish")
PY
cmp "$work/reports-after-rollout/site-a.json" "$work/reports/site-a.json" ||
  fail "site-a's report changed, with nothing run"
cp -r "$work/reports" "$work/reports-after-again"

echo "=== canary"
{
  inventory_head
  site_entry site-b site-b "zentrova_canary: 2"
  site_entry site-a site-a
} >"$work/canary.yml"
play canary canary.yml -e "zentrova_image=$work/{{ inventory_hostname }}-other.img" \
  -e "zentrova_sha256=$other_digest" \
  -e zentrova_serial=1 -e zentrova_report_dir=canary-reports
((status == 2)) || fail "the canary site fails: exit status 2 expected"
starts >"$work/starts-after-canary"
diff -r "$work/reports-after-again" "$work/reports" || fail "the canary run wrote into reports/"
python3 - "$work" "$other_digest" <<'PY'
import os, sys
work, other = sys.argv[1:3]
sys.path.insert(0, work)
from play_log import recap, report
log = f"{work}/canary.log"
# site-a never started: not in the recap, no router of it touched.
assert "[site-a]" not in open(log).read() and "site-a" not in recap(log), recap(log)
before = open(f"{work}/starts-after-again").read().split("\n")
after = open(f"{work}/starts-after-canary").read().split("\n")
assert [b for b in before if b.startswith("site-a")] == [a for a in after if a.startswith("site-a")]
# site-b ran every router with the new image (a new digest is a new rollout),
# its first two as zentrova_canary; the report came into the folder named,
# taken from where ansible-playbook ran.
assert not os.path.exists(f"{work}/cwd/canary-reports/site-a.json")
b = report(f"{work}/cwd/canary-reports/site-b.json")
assert b["image"]["sha256"] == other, b["image"]
assert [(r["result"], r["ending"]) for r in b["routers"]] == [
    ("finished", "finished"), ("failed", "nak"), ("skipped", "canary-failed")], b["routers"]
print("the failing canary site stopped the rollout")
PY
echo "=== status"
{
  inventory_head
  site_entry site-d site-d
} >"$work/status.yml"
play status status.yml -e "zentrova_image=$work/site-a.img"
((status == 2)) || fail "site-d has a router that refuses the query: exit status 2 expected"
python3 - "$work" <<'PY'
import os, re, sys
work = sys.argv[1]
sys.path.insert(0, work)
from play_log import outcome, recap
log = f"{work}/status.log"
text = open(log).read()
assert recap(log)["site-d"]["failed"] == 1, recap(log)
assert outcome(log, "Ask every router how it stands (status)", "site-d") == "ok"
assert outcome(log, "A site with a router that does not answer status 1 or 2 stops here",
               "site-d") == "fatal"
assert outcome(log, "Write the image into the routers", "site-d") is None
# The failure names the router that refused, with its state and cause.
refusing = open(f"{work}/site-d.ports").read().split()[2]
assert re.search(re.escape(refusing) + r'.{1,6}nak: the router refused with NAK code 0x8000',
                 text), text
assert not os.path.exists(f"{work}/reports/site-d.json")
# Each router heard the query alone: nothing switched, started or written.
sim = open(f"{work}/site-d.sim").read()
queries = re.findall(r"^\d+: \[\d+\] query -> ", sim, re.M)
assert len(queries) == 3, sim
assert not re.search(r"switch|start |sector|unexpected|violation", sim), sim
print("a router that does not answer status 1 or 2 stops its site before any is written")
PY

echo "=== tampered"
# One byte of the signed image changed, its signature kept beside it (where
# the playbook takes it from by default); site-c's image is the signed one.
connections() { grep -c 'connection from' "$work"/site-{a,b,d}.sim || true; }
for site in site-a site-b; do
  python3 - "$work/$site.img" "$work/$site-tampered.img" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
data[-1] ^= 0x01
open(sys.argv[2], "wb").write(data)
PY
  cp "$work/release/fw.img.minisig" "$work/$site-tampered.img.minisig"
done
cp "$work/release/fw.img.minisig" "$work/site-c.img.minisig"
{
  inventory_head
  site_entry site-a site-a "zentrova_image: $work/site-a-tampered.img"
  site_entry site-b site-b "zentrova_image: $work/site-b-tampered.img"
  site_entry site-c site-d "zentrova_image: $work/site-c.img"
} >"$work/tampered.yml"
connections >"$work/connections-before-tampered"
play tampered tampered.yml -e "zentrova_trusted_key=$work/release/release.pub"
((status == 2)) || fail "a tampered image fails the rollout: exit status 2 expected"
connections | diff "$work/connections-before-tampered" - ||
  fail "a router was connected in a rollout of a tampered image"
python3 - "$work" "$key_id" <<'PY'
import sys
work, key_id = sys.argv[1:3]
sys.path.insert(0, work)
from play_log import outcome, recap
log = f"{work}/tampered.log"
text = open(log).read()
stop = "An image the trusted key did not sign stops every site"
# Each site's zentrova-cli refused its copy, in its own words.
for site in ["site-a", "site-b"]:
    assert outcome(log, stop, site) == "fatal", site
    assert (f"{work}/{site}-tampered.img is not what key {key_id} signed: the file or its "
            "signature was changed; nothing was sent") in text, site
    assert recap(log)[site]["failed"] == 1, recap(log)
# site-c's image passed the check, and the others' refusal stopped it too.
assert outcome(log, "Check the run (download --dry-run)", "site-c") == "ok"
for task in ["Ask every router how it stands (status)", "Write the image into the routers"]:
    for site in ["site-a", "site-b", "site-c"]:
        assert outcome(log, task, site) is None, (task, site)
print("a tampered image stopped every site before any router was connected")
PY
echo "all six runs went as an operator expects"
