#!/usr/bin/env python3
"""Checks the Grafana dashboard's structure and that every query of the dashboard and of the alert
rules names only metrics the server exports.

  check_monitoring.py DASHBOARD RULES (--source metrics.cpp | --page metrics.txt)

--source reads the metric names from the code that writes the page (header(out, "name", "type", ...));
--page from a scraped /metrics page (its # TYPE lines). A histogram exports name_bucket, name_sum and
name_count. The rules may also use `up`, which Prometheus itself records for each scrape.
"""
import json
import re
import sys

PROMQL_WORDS = {
    # aggregations, functions and keywords that look like names
    "sum", "min", "max", "avg", "count", "stddev", "stdvar", "topk", "bottomk", "quantile", "group",
    "count_values", "by", "without", "on", "ignoring", "group_left", "group_right", "and", "or", "unless",
    "bool", "offset", "inf", "nan", "le",
}
PANEL_TYPES = {"timeseries", "stat", "gauge", "bargauge", "table", "heatmap", "text", "row", "state-timeline"}


def exported_from_source(path):
    text = open(path, encoding="utf-8").read()
    found = re.findall(r'header\(out,\s*"([a-zA-Z_:][a-zA-Z0-9_:]*)",\s*"(counter|gauge|histogram|summary)"', text)
    return expand(found)


def exported_from_page(path):
    found = re.findall(r"^# TYPE ([a-zA-Z_:][a-zA-Z0-9_:]*) (\w+)$", open(path, encoding="utf-8").read(), re.M)
    return expand(found)


def expand(found):
    names = set()
    for name, kind in found:
        names.add(name)
        if kind == "histogram":
            names.update({name + "_bucket", name + "_sum", name + "_count"})
    return names


def metric_names(expr):
    """The metric names a PromQL expression selects (Grafana variables allowed)."""
    e = re.sub(r'"(?:[^"\\]|\\.)*"|\'(?:[^\'\\]|\\.)*\'', '""', expr)  # strings
    e = re.sub(r"\{[^}]*\}", "", e)  # label matchers
    e = re.sub(r"\[[^\]]*\]", "", e)  # ranges
    e = re.sub(r"\b(by|without|on|ignoring|group_left|group_right)\s*\([^)]*\)", " ", e)  # label lists
    e = re.sub(r"\$\{?[A-Za-z_][A-Za-z0-9_]*\}?", " ", e)  # Grafana variables
    names = set()
    for m in re.finditer(r"(?<![\w.])([a-zA-Z_:][a-zA-Z0-9_:]*)(\s*\()?", e):
        word, call = m.group(1), m.group(2)
        if call or word in PROMQL_WORDS or re.fullmatch(r"\d+[smhdwy]", word):
            continue
        names.add(word)
    return names


def main():
    args = sys.argv[1:]
    if len(args) != 4 or args[2] not in ("--source", "--page"):
        print(__doc__, file=sys.stderr)
        return 2
    dashboard_path, rules_path, mode, exported_path = args
    exported = exported_from_source(exported_path) if mode == "--source" else exported_from_page(exported_path)
    problems = []
    if len(exported) < 10:
        problems.append(f"only {len(exported)} metric names found in {exported_path}")

    d = json.load(open(dashboard_path, encoding="utf-8"))
    for key, kind in (("title", str), ("uid", str), ("schemaVersion", int), ("panels", list),
                      ("templating", dict), ("time", dict)):
        if not isinstance(d.get(key), kind):
            problems.append(f"dashboard: {key} missing or not a {kind.__name__}")
    variables = {v.get("name") for v in d.get("templating", {}).get("list", [])}
    queries = []  # (where, expr)
    for v in d.get("templating", {}).get("list", []):
        if v.get("type") == "query":
            q = v.get("query")
            q = q.get("query") if isinstance(q, dict) else q
            # label_values(selector, label): the selector is the query.
            lv = re.fullmatch(r"\s*label_values\((.*),\s*\w+\s*\)\s*", q or "")
            queries.append((f"variable {v.get('name')}", lv.group(1) if lv else q))
    ids = set()
    for p in d.get("panels", []):
        where = f"panel {p.get('id')} ({p.get('title')})"
        if not isinstance(p.get("id"), int) or p["id"] in ids:
            problems.append(f"{where}: id missing or repeated")
        ids.add(p.get("id"))
        if p.get("type") not in PANEL_TYPES:
            problems.append(f"{where}: unknown type {p.get('type')}")
        if not p.get("title"):
            problems.append(f"{where}: no title")
        g = p.get("gridPos", {})
        if not all(isinstance(g.get(k), int) for k in "xywh") or g["x"] < 0 or g["w"] < 1 or g["x"] + g["w"] > 24:
            problems.append(f"{where}: gridPos {g} outside the 24 columns")
        ds = p.get("datasource", {})
        if ds.get("type") != "prometheus" or ds.get("uid", "").strip("${}") not in variables:
            problems.append(f"{where}: datasource {ds} is not the dashboard's Prometheus variable")
        targets = p.get("targets", [])
        if p.get("type") != "text" and not targets:
            problems.append(f"{where}: no queries")
        refs = [t.get("refId") for t in targets]
        if len(set(refs)) != len(refs) or not all(refs):
            problems.append(f"{where}: refIds {refs} missing or repeated")
        for t in targets:
            queries.append((f"{where} {t.get('refId')}", t.get("expr")))

    rules = open(rules_path, encoding="utf-8").read()
    # The rule file's expressions: `expr:` on one line, or a `|` block indented below it.
    for m in re.finditer(r"^(\s*)- alert: (\S+)\n((?:\1 .*\n|\s*\n)*)", rules, re.M):
        body = m.group(3)
        x = re.search(r"^\s*expr: \|\n((?:\s{10,}.*\n)+)|^\s*expr: (.*)$", body, re.M)
        if not x:
            problems.append(f"rule {m.group(2)}: no expr")
            continue
        queries.append((f"rule {m.group(2)}", x.group(1) or x.group(2)))
    if not any(w.startswith("rule ") for w, _ in queries):
        problems.append(f"no alert rules found in {rules_path}")

    checked = 0
    for where, expr in queries:
        if not isinstance(expr, str) or not expr.strip():
            problems.append(f"{where}: empty query")
            continue
        names = metric_names(expr)
        allowed = exported | ({"up"} if where.startswith("rule ") else set())
        if not names:
            problems.append(f"{where}: names no metric: {expr}")
        for n in sorted(names - allowed):
            problems.append(f"{where}: {n} is not exported by the server")
        checked += 1

    for p in problems:
        print("FAILED:", p)
    print(f"{checked} queries checked against {len(exported)} exported names; {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
