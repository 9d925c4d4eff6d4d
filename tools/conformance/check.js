#!/usr/bin/env node
// Checks every answer the integration tests recorded (ANSWERS_DIR, one JSON line per answer:
// method, target, status, type, body, bad_input) against docs/openapi.json with ajv's 2020-12
// dialect. An answer fails when its operation does not list its status (and has no default),
// when its content type is not described, or when its body does not match the schema.
// Answers to requests sent as bad input on purpose are exempt; answers on paths the document
// does not describe (unknown routes, the admin listener, preflights) are counted apart.
//   node check.js DOCUMENT DIR [--report]   exit 1 on any violation
'use strict';
const fs = require('fs');
const path = require('path');
const Ajv2020 = require('ajv/dist/2020').default;
const addFormats = require('ajv-formats').default;

const [docPath, dir] = process.argv.slice(2);
const report = process.argv.includes('--report');
if (!docPath || !dir) {
  console.error('usage: check.js DOCUMENT ANSWERS_DIR [--report]');
  process.exit(2);
}
const doc = JSON.parse(fs.readFileSync(docPath, 'utf8'));

const ajv = new Ajv2020({ strict: true, strictTypes: false, allErrors: true });
addFormats(ajv);
const schemasText = JSON.stringify(doc.components.schemas).replaceAll('"#/components/schemas/', '"openapi#/$defs/');
ajv.addSchema({ $id: 'openapi', $defs: JSON.parse(schemasText) });
const refs = (schema) => JSON.parse(JSON.stringify(schema).replaceAll('"#/components/schemas/', '"openapi#/$defs/'));

// method + lower-case path without one trailing "/" -> operation
const operations = new Map();
for (const [p, item] of Object.entries(doc.paths)) {
  for (const [m, op] of Object.entries(item)) {
    operations.set(m.toUpperCase() + ' ' + p.toLowerCase(), op);
  }
}
const compiled = new Map();
function validator(op, status, type) {
  const key = op.operationId + ' ' + status + ' ' + type;
  if (!compiled.has(key)) {
    const response = op.responses[String(status)] || op.responses.default;
    const media = response && response.content && response.content[type];
    compiled.set(key, media ? ajv.compile(refs(media.schema)) : null);
  }
  return compiled.get(key);
}

let answers = 0, checked = 0, exempt = 0, outside = 0;
const violations = [];
const seenOps = new Set();
const files = fs.existsSync(dir) ? fs.readdirSync(dir).filter((f) => f.endsWith('.jsonl')).sort() : [];
for (const file of files) {
  for (const line of fs.readFileSync(path.join(dir, file), 'utf8').split('\n')) {
    if (!line) continue;
    const a = JSON.parse(line);
    answers++;
    let p = a.target.split('?')[0].toLowerCase();
    if (p.length > 1 && p.endsWith('/')) p = p.slice(0, -1);
    const method = a.method === 'HEAD' ? 'GET' : a.method;
    const op = operations.get(method + ' ' + p);
    if (!op || a.method === 'OPTIONS') { outside++; continue; }
    if (a.bad_input) { exempt++; continue; }
    checked++;
    seenOps.add(op.operationId);
    const where = `${file}: ${a.method} ${a.target} -> ${a.status}`;
    const response = op.responses[String(a.status)] || op.responses.default;
    if (!response) {
      violations.push({ op: op.operationId, kind: 'status', where, detail: `status ${a.status} not described` });
      continue;
    }
    if (a.method === 'HEAD') continue;
    const type = (a.type || '').split(';')[0].trim();
    const validate = validator(op, a.status, type);
    if (!validate) {
      violations.push({ op: op.operationId, kind: 'type', where, detail: `content type "${type}" not described` });
      continue;
    }
    let body;
    if (type === 'application/json') {
      try { body = JSON.parse(a.body); } catch (e) {
        violations.push({ op: op.operationId, kind: 'json', where, detail: 'body is not JSON' });
        continue;
      }
    } else {
      body = a.body;
    }
    if (!validate(body)) {
      const detail = validate.errors.slice(0, 3).map((e) => `${e.instancePath || '/'} ${e.message}`).join('; ');
      violations.push({ op: op.operationId, kind: 'body', where, detail });
    }
  }
}

const byOp = new Map();
for (const v of violations) byOp.set(v.op, (byOp.get(v.op) || 0) + 1);
console.log(`answers recorded: ${answers}; checked: ${checked} in ${seenOps.size} operations; ` +
            `bad input on purpose: ${exempt}; outside the document: ${outside}; violations: ${violations.length}` +
            ` in ${byOp.size} operations`);
const shown = report ? violations : violations.slice(0, 40);
for (const v of shown) console.log(`  ${v.kind}: ${v.where}: ${v.detail}`);
if (shown.length < violations.length) console.log(`  ... ${violations.length - shown.length} more (--report lists all)`);
process.exit(violations.length ? 1 : 0);
