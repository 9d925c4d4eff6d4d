-- The orders the order benchmarks load: 100 tenants with one store each, 1000 customers, numbering rows,
-- and :orders orders over 6 statuses with deliveries spread over 2024 (psql -v orders=N).
INSERT INTO app_location (applocationid, locationname) VALUES (1, 'Central');
INSERT INTO app_locationconfig (applocationid, userid, status) VALUES (1, 50, 'Active');
INSERT INTO tenants (tenantid, tenantname, primarycontact)
  SELECT t, 'Tenant ' || t, '90000' || t FROM generate_series(1, 100) t;
INSERT INTO tenantlocations (locationid, tenantid, locationname)
  SELECT t, t, 'Store ' || t FROM generate_series(1, 100) t;
INSERT INTO customers (customerid, customertoken) SELECT c, 'tok' || c FROM generate_series(1, 1000) c;
INSERT INTO ordersequences (tenantid, orderseqno) SELECT t, 10000 FROM generate_series(1, 100) t;
INSERT INTO orders (tenantid, locationid, applocationid, partnerid, customerid, orderid, orderdate,
                    deliverytime, orderstatus, pickupcustomer, deliverycustomer, orderamount, itemcount)
  SELECT i % 100 + 1, i % 100 + 1, 1, i % 7 + 1, i % 1000 + 1, (i % 100 + 1) || '-' || (i / 100 + 1),
         timestamp '2024-01-01' + ((i / 3) % 366) * interval '1 day',
         timestamp '2024-01-01' + ((i / 3) % 366) * interval '1 day' + interval '2 hours',
         (ARRAY['created','pending','processing','ready','delivered','cancelled'])[(i / 100) % 6 + 1],
         'Pickup ' || (i % 500), 'Customer ' || (i % 1000), 100 + i % 50, 3
  FROM generate_series(1, :orders) i;
ANALYZE;
