// A client as an app author writes it from docs/openapi.json alone: sign in, create an order,
// list the tenant's orders and read the sales report. `npm run check` type-checks it
// (tsc --strict) against the generated types; `node out/example.js BASE_URL` runs it.
import createClient from "openapi-fetch";
import type { components, paths } from "./api.js";

// The two members of Node's process this program uses (no @types/node needed).
declare const process: { argv: string[]; exit(code: number): never };

const baseUrl = process.argv[2] ?? "http://127.0.0.1:8080";
const client = createClient<paths>({ baseUrl });

function fail(step: string, detail: unknown): never {
  console.error(`${step} failed:`, JSON.stringify(detail));
  process.exit(1);
}

// Yesterday to tomorrow, so the server's own time zone does not matter.
const day = (offset: number) => new Date(Date.now() + offset * 86400000).toISOString().slice(0, 10);
const [fromdate, todate] = [day(-1), day(1)];

// Sign in as the demo tenant's owner. configid, roleid and password are required by the types.
const signin = await client.POST("/live/api/v1/web/users/tenant/weblogin", {
  body: { authname: "owner@example.com", password: "demo1234", configid: 1, roleid: 1 },
});
// A refusal may come with HTTP 200: the envelope's status says which it is.
// A refusal's value is null, {} or the password set-up request; only the account has a tenant.
type Account = components["schemas"]["TenantUserInfo"];
const isAccount = (d: unknown): d is Account => typeof d === "object" && d !== null && "tenantid" in d;
const owner = signin.data?.status ? signin.data.details : null;
if (!isAccount(owner)) fail("sign-in", signin.error ?? signin.data);
const tenantid: number = owner.tenantid;
console.log(`signed in as user ${owner.userid} of tenant ${tenantid}`);

// Create an order for the tenant's first store.
const created = await client.POST("/live/api/v1/web/orders/createorder", {
  body: { tenantid, locationid: owner.locationid || 1, customerid: 1, orderstatus: "created" },
});
if (!created.data || !created.data.status) fail("order creation", created.error ?? created.data);
const order = created.data.details;
console.log(`created order ${order && "orderid" in order ? String(order.orderid) : "?"}`);

// List the recent orders: the tenant listing needs both dates.
const listed = await client.GET("/live/api/v1/web/orders/tenant/getorders", {
  params: { query: { tenantid, fromdate, todate, pageno: 1, pagesize: 10 } },
});
if (!listed.data || !listed.data.status) fail("order listing", listed.error ?? listed.data);
const orders = listed.data.details ?? [];
console.log(`listed ${orders.length} order(s): ${orders.map((o) => o.orderid).join(", ")}`);

// The sales report over the same days.
const report = await client.GET("/live/api/v1/web/reports/sales-summary", {
  params: { query: { tenantid, fromdate, todate } },
});
if (!report.data || !report.data.status || !report.data.details) fail("sales report", report.error ?? report.data);
console.log(`sales report: ${JSON.stringify(report.data.details)}`);
