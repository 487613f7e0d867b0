#!/usr/bin/env bash
# The fleet playbook of docs/fleet, run as an operator runs it: two sites
# (site machines reached by local connections), each flashing three
# simulated routers, one router of site-b refusing the image; the reports
# must come home beside the inventory, say so, and answer the jq line of
# docs/fleet.md as printed. No variable may meet a name Ansible reserves. On failure it prints what explains it: every
# report's routers and causes, and each simulator's log.
#   FleetPlaybookTest.sh BIN_DIR DOCS_FLEET_DIR IMAGE
set -euo pipefail
bin=$1 playbook_dir=$2 image=$3

if ! command -v ansible-playbook >/dev/null; then
  echo "SKIP: ansible-playbook is not installed (Debian: ansible-core)"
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

# Starts a simulated site of three routers, which serves until the test ends
# (a router that ended after one conversation would refuse the next one);
# its router list goes to SITE.ports, its log to SITE.sim.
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
{
  echo "sites:"
  echo "  hosts:"
  site_entry site-a site-a
  site_entry site-b site-b
} >"$work/inventory.yml"

# Each site machine has its own copy of the image, as real ones do: here they
# share one machine, where two zentrova-cli preparing the same file at the
# same moment would stop the second ("another program holds the file").
for site in site-a site-b; do cp "$image" "$work/$site.img"; done

export XDG_CONFIG_HOME=$work/config # the window settings of this test alone
export ANSIBLE_HOME=$work/ansible ANSIBLE_LOCAL_TEMP=$work/ansible/tmp ANSIBLE_NOCOLOR=1
export ANSIBLE_RETRY_FILES_ENABLED=0 ANSIBLE_HOST_KEY_CHECKING=0
touch "$work/started"
# Run as an operator does, from a folder of their own (cwd/).
mkdir "$work/cwd"
status=0
(cd "$work/cwd" && ansible-playbook -i "$work/inventory.yml" "$playbook_dir/flash.yml" \
  -e "image=$work/{{ inventory_hostname }}.img" -e "zentrova_cli_path=$bin/zentrova-cli" \
  -e zentrova_timeout=10) >"$work/play.log" 2>&1 || status=$?
cat "$work/play.log"
# site-b has a router that did not finish: the play fails there (status 2).
((status == 2)) || fail "ansible-playbook ended with $status, expected 2"
! grep -q 'reserved name' "$work/play.log" || fail "a variable uses a name Ansible reserves"
[[ -z $(find "$playbook_dir" -newer "$work/started") ]] ||
  fail "the playbook wrote into its own folder: $(find "$playbook_dir" -newer "$work/started")"

python3 - "$work" <<'PY'
import json, sys
work = sys.argv[1]
def check(site, finished, failed):
    report = json.load(open(f"{work}/reports/{site}.json"))  # beside the inventory
    assert report["format"] == "zentrova-report" and report["version"] == 2, report
    routers = [r["router"] for r in report["routers"]]
    expected = open(f"{work}/{site}.ports").read().split()
    assert routers == expected, (site, routers, expected)
    totals = report["totals"]
    assert (totals["finished"], totals["failed"]) == (finished, failed), (site, totals)
    return report
check("site-a", 3, 0)
b = check("site-b", 2, 1)
assert b["routers"][1]["ending"] == "nak" and b["routers"][1]["nakCode"] == 0x40, b["routers"][1]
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
