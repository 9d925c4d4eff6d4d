-- Demo data for a development database created from sql/schema.sql.
--
--   psql -v ON_ERROR_STOP=1 -d <db> -f sql/demo.sql
--
-- One service area (Chennai), one tenant ("Demo Mart") with two stores, its
-- owner and store accounts, two customers, a small grocery catalogue with
-- stock, a delivery partner with one rider on duty, three orders and two
-- deliveries (one waiting in the rider's queue).
--
-- Ids are fixed so that requests can name them. Dates are relative to the day
-- the file is loaded (Asia/Kolkata, the service's time zone), so that the
-- rider's queue, the riders on duty and the current-year reports show data:
-- yesterday's delivered order, today's pending and new orders, today's open
-- attendance log.
--
-- Accounts (password "demo1234", stored in plain text; the service re-hashes a
-- plain-text password at the first successful sign-in):
--   userid 1  owner@example.com   9000000001  tenant owner (configid 1, roleid 1)
--   userid 2  store1@example.com  9000000002  store 1 account (configid 1, roleid 0)
--   userid 3  rider@example.com   9000000003  rider (configid 6, partner 1)
--   userid 4  admin@example.com   9000000004  console administrator of service area 1
-- Customers (configid 2, sign in by contact number):
--   customerid 1  9100000001,  customerid 2  9100000002

BEGIN;

-- Wall-clock time in Asia/Kolkata, `day_offset` days from today, at `at_time`.
CREATE FUNCTION pg_temp.demo_at(day_offset integer, at_time time)
    RETURNS timestamp
    LANGUAGE sql STABLE
    AS $$ SELECT ((now() AT TIME ZONE 'Asia/Kolkata')::date + day_offset) + at_time $$;

-- The same time as the text the service stores in status-time columns.
CREATE FUNCTION pg_temp.demo_text(day_offset integer, at_time time)
    RETURNS text
    LANGUAGE sql STABLE
    AS $$ SELECT to_char(pg_temp.demo_at(day_offset, at_time), 'YYYY-MM-DD HH24:MI:SS') $$;

-- ---------------------------------------------------------------------------
-- App reference data
-- ---------------------------------------------------------------------------

INSERT INTO app_location (applocationid, locationname, image, city, state, postcode, latitude, longitude,
                          opentime, closetime, radius, status, qrmode, logseconds)
VALUES (1, 'Chennai', '', 'Chennai', 'Tamil Nadu', '600001', '13.0827', '80.2707',
        '06:00', '23:00', 15, 'Active', 0, 300);

-- tag 'apptype' lists app types, tag 'allocation' the partners' allocation types.
INSERT INTO app_types (apptypeid, mapid, typename, tag, status)
VALUES (1, 1, 'Delivery', 'apptype', 'Active'),
       (2, 2, 'Pickup', 'apptype', 'Active'),
       (3, 1, 'Auto assign', 'allocation', 'Active'),
       (4, 2, 'Manual assign', 'allocation', 'Active');

INSERT INTO app_category (categoryid, categoryname, categorytype, sortorder, imageurl, iconurl, profileurl,
                          crossaxis, mainaxis, status, created, updated)
VALUES (1, 'Food', 1, 2, '', '', '', 2, 2, 'Active', '2025-01-01 00:00:00', '2025-01-01 00:00:00'),
       (2, 'Grocery', 1, 1, '', '', '', 2, 2, 'Active', '2025-01-01 00:00:00', '2025-01-01 00:00:00');

INSERT INTO app_subcategory (subcategoryid, categoryid, subcategoryname, status)
VALUES (1, 1, 'Restaurants', 'Active'),
       (2, 1, 'Bakeries', 'Active'),
       (3, 2, 'Supermarkets', 'Active'),
       (4, 2, 'Fresh produce', 'Active');

INSERT INTO app_module (categoryid, moduleid)
VALUES (1, 1),
       (2, 2);

INSERT INTO smsproviders (providerid, providerapi, providerkey)
VALUES (1, 'https://sms.example.com/send', 'demo-sms-key');

INSERT INTO app_config (configid, appname, paymentdevkey, paymentlivekey, fcmkey, googleapikey,
                        applocationradius, smsproviderid)
VALUES (1, 'Demo Store', 'demo-payment-dev-key', '', '', '', 15, 1),
       (2, 'Demo Shop', 'demo-payment-dev-key', '', '', '', 15, 1),
       (6, 'Demo Rider', '', '', '', '', 15, 1);

-- ---------------------------------------------------------------------------
-- Delivery partner and fleet
-- ---------------------------------------------------------------------------

INSERT INTO partnerinfo (partnerid, partnertypeid, applocationid, partnername, primarycontact, primaryemail,
                         contactno, address, suburb, state, city, partnerimage, status, allocationid)
VALUES (1, 1, 1, 'Swift Riders', 'Ravi Shankar', 'ops@swiftriders.example.com', '9000000010',
        '5 Mount Road', 'Teynampet', 'Tamil Nadu', 'Chennai', '', 'Active', 3);

INSERT INTO ridershifts (shiftid, applocationid, shiftdate, starttime, endtime, shifthours, basefare,
                         additionalkm, additionalcharges, fuelcharge, orders)
VALUES (1, 1, NULL, '09:00', '17:00', 8, 500, 5, 10, 50, 10),
       (2, 1, NULL, '17:00', '23:00', 6, 400, 5, 10, 40, 8);

-- ---------------------------------------------------------------------------
-- Tenant, stores and accounts
-- ---------------------------------------------------------------------------

INSERT INTO tenants (tenantid, tenantname, configid, partnerid, moduleid, tenanttype, registrationno, tenanttoken,
                     companyname, devicetype, deviceid, firstname, primaryemail, primarycontact,
                     categoryid, subcategoryid, address, suburb, city, state, postcode, latitude, longitude,
                     tenantimage, tenantinfo, licenseno, paymode1, paymode2, promotion, minorder,
                     applocationid, approved, status, partneruserid, allocationid)
VALUES (1, 'Demo Mart', 1, 1, 2, 'store', 'REG-0001', '', 'Demo Mart Private Limited', 'android', '',
        'Priya', 'owner@example.com', '9000000001',
        2, 3, '21 Second Avenue', 'Anna Nagar', 'Chennai', 'Tamil Nadu', '600040', '13.0860', '80.2101',
        '', 'Groceries and fresh produce', 'FSSAI-0001', 1, 0, 0, 100,
        1, 1, 'Active', 0, 3);

INSERT INTO tenantlocations (locationid, tenantid, applocationid, moduleid, locationname, email, contactno,
                             latitude, longitude, address, suburb, city, state, postcode, opentime, closetime,
                             partnerid, deliveryradius, deliverymins, cancelsecs, status)
VALUES (1, 1, 1, 2, 'Demo Mart Anna Nagar', 'store1@example.com', '9000000002',
        '13.0860', '80.2101', '21 Second Avenue', 'Anna Nagar', 'Chennai', 'Tamil Nadu', '600040',
        '08:00', '22:00', 1, 5, 30, 120, 'Active'),
       (2, 1, 1, 2, 'Demo Mart T Nagar', 'store2@example.com', '9000000005',
        '13.0418', '80.2341', '8 Usman Road', 'T Nagar', 'Chennai', 'Tamil Nadu', '600017',
        '08:00', '22:00', 1, 5, 30, 120, 'Active');

-- The numbering row: orders 1-1 .. 1-3 exist below, so the counter stands at 3
-- and the next order is numbered 1-4.
INSERT INTO ordersequences (sequenceid, tenantid, orderprefix, customerprefix, appointmentprefix,
                            receiptprefix, paymentprefix, subprefix, orderseqno)
VALUES (1, 1, 'ORD', 'CUS', 'ORD', 'REC', 'PAY', NULL, 3);

INSERT INTO tenantpricing (tenantpricingid, pricingid, tenantid, applocationid, pricingtypeid, configid, slab,
                           pricingdate, baseprice, priceperkm, othercharges, minkm, maxkm, orders)
VALUES (1, 1, 1, 1, 1, 1, '0-3 km', '2025-01-01', 30, 8, 0, 0, 3, 0),
       (2, 2, 1, 1, 1, 1, '3-10 km', '2025-01-01', 30, 10, 0, 3, 10, 0);

INSERT INTO tenantslot (slot1, slot2, slot3)
VALUES ('09:00 - 12:00', '12:00 - 16:00', '16:00 - 20:00');

INSERT INTO app_users (userid, authname, firstname, lastname, password, email, dialcode, contactno,
                       configid, authmode, roleid, pin, deviceid, devicetype, userfcmtoken,
                       address, suburb, city, state, postcode, latitude, longitude,
                       partnerid, tenantid, locationid, applocationid, status, shiftid)
VALUES (1, 'owner@example.com', 'Priya', 'Raman', 'demo1234', 'owner@example.com', '+91', '9000000001',
        1, 0, 1, 0, '', 'android', '',
        '21 Second Avenue', 'Anna Nagar', 'Chennai', 'Tamil Nadu', '600040', '13.0860', '80.2101',
        1, 1, 1, 1, 'Active', 0),
       (2, 'store1@example.com', 'Demo Mart Anna Nagar', '', 'demo1234', 'store1@example.com', '+91', '9000000002',
        1, 0, 0, 0, '', '', '',
        '21 Second Avenue', 'Anna Nagar', 'Chennai', 'Tamil Nadu', '600040', '13.0860', '80.2101',
        1, 1, 1, 1, 'Active', 0),
       (3, 'rider@example.com', 'Arun', 'Kumar', 'demo1234', 'rider@example.com', '+91', '9000000003',
        6, 0, 0, 0, '', 'android', '',
        '14 Lake View Road', 'West Mambalam', 'Chennai', 'Tamil Nadu', '600033', '13.0390', '80.2206',
        1, 0, 0, 1, 'Active', 1),
       (4, 'admin@example.com', 'Asha', 'Menon', 'demo1234', 'admin@example.com', '+91', '9000000004',
        1, 0, 2, 0, '', '', '',
        '', '', 'Chennai', 'Tamil Nadu', '', '', '',
        0, 0, 0, 1, 'Active', 0);

-- The administrator of service area 1, notified for it. The order and delivery
-- listings only show orders of service areas that have such a row.
INSERT INTO app_locationconfig (applocationid, userid, notify, status)
VALUES (1, 4, 'true', 'Active');

-- The rider: documents, shift 1, on duty in pool 1, an open attendance log today.
INSERT INTO ridersettings (userid, shiftid, identificationno, registrationno, licenseno, vehiclename,
                           vehicleno, insuranceno, insurancedate)
VALUES (3, 1, 'ID-4411-2290', 'RC-TN09-7781', 'DL-TN09-2020-0042', 'Scooter 110', 'TN 09 AB 1234',
        'INS-556677', '2026-03-31');

INSERT INTO app_userpools (poolid, userid, onduty)
VALUES (1, 3, 1);

INSERT INTO riderlogs (logid, userid, partnerid, shiftid, logdate, login, logout, latitude, longitude,
                       shifthours, workhours, shorthours, logstatus)
VALUES (1, 3, 1, 1, pg_temp.demo_at(-1, '08:58'), pg_temp.demo_text(-1, '08:58'), pg_temp.demo_text(-1, '17:05'),
        '13.0390', '80.2206', 8, 7.5, 0.5, 1),
       (2, 3, 1, 1, pg_temp.demo_at(0, '08:55'), pg_temp.demo_text(0, '08:55'), '',
        '13.0390', '80.2206', 8, 0, 0, 0);

INSERT INTO riderbreaks (logid, userid, breakhours)
VALUES (1, 3, 0.5);

-- ---------------------------------------------------------------------------
-- Customers
-- ---------------------------------------------------------------------------

INSERT INTO customers (customerid, firstname, lastname, profileimage, gender, dob, dialcode, contactno, email,
                       deviceid, devicetype, authmode, configid, customertoken,
                       address, suburb, city, state, landmark, doorno, postcode, latitude, longitude,
                       applocationid, status, intro)
VALUES (1, 'Meena', 'Iyer', '', 'female', '1990-04-12', '+91', '9100000001', 'meena@example.com',
        '', 'android', 0, 2, '',
        '12 Third Main Road', 'Anna Nagar', 'Chennai', 'Tamil Nadu', 'Near Tower Park', '12', '600040',
        '13.0850', '80.2110', 1, 1, ''),
       (2, 'Karthik', 'Subramanian', '', 'male', '1987-09-30', '+91', '9100000002', 'karthik@example.com',
        '', 'ios', 0, 2, '',
        '44 Bazullah Road', 'T Nagar', 'Chennai', 'Tamil Nadu', 'Opposite the park', '44', '600017',
        '13.0440', '80.2330', 1, 1, '');

INSERT INTO customerlocations (locationid, customerid, address, suburb, city, state, landmark, doorno, postcode,
                               latitude, longitude, primaryaddress, status, defaultaddress)
VALUES (1, 1, '12 Third Main Road', 'Anna Nagar', 'Chennai', 'Tamil Nadu', 'Near Tower Park', '12', '600040',
        '13.0850', '80.2110', 1, 0, NULL),
       (2, 2, '44 Bazullah Road', 'T Nagar', 'Chennai', 'Tamil Nadu', 'Opposite the park', '44', '600017',
        '13.0440', '80.2330', 1, 0, NULL),
       (3, 1, '3 Cathedral Road', 'Gopalapuram', 'Chennai', 'Tamil Nadu', 'Office, 2nd floor', '3', '600086',
        '13.0500', '80.2570', 0, 0, NULL);

INSERT INTO tenantcustomers (tenantcustomerid, tenantid, locationid, customerid, moduleid, customerlocationid,
                             status, created, updated)
VALUES (1, 1, 1, 1, 0, 1, 0, pg_temp.demo_at(-30, '09:00'), pg_temp.demo_at(-30, '09:00')),
       (2, 1, 1, 2, 0, 2, 0, pg_temp.demo_at(-20, '09:00'), pg_temp.demo_at(-20, '09:00')),
       (3, 1, 2, 1, 0, 1, 0, pg_temp.demo_at(-10, '09:00'), pg_temp.demo_at(-10, '09:00'));

-- ---------------------------------------------------------------------------
-- Catalogue and stock
-- ---------------------------------------------------------------------------

INSERT INTO productcategories (categoryid, moduleid, tenantid, categorytypeid, categoryname, image,
                               catalougecategoryid, sortorder, status, createdby, created, updated)
VALUES (1, 1, 0, 1, 'Food', '', 0, 2, 'Active', 4, '2025-01-01 00:00:00', '2025-01-01 00:00:00'),
       (2, 2, 0, 1, 'Grocery', '', 0, 1, 'Active', 4, '2025-01-01 00:00:00', '2025-01-01 00:00:00');

INSERT INTO productsubcategories (subcatid, categoryid, tenantid, subcatname, image, status, sortorder,
                                  createdby, created, updated)
VALUES (1, 2, 1, 'Fruits', '', 'Active', 1, 1, '2025-01-01 00:00:00', '2025-01-01 00:00:00'),
       (2, 2, 1, 'Vegetables', '', 'Active', 2, 1, '2025-01-01 00:00:00', '2025-01-01 00:00:00'),
       (3, 2, 1, 'Dairy', '', 'Active', 3, 1, '2025-01-01 00:00:00', '2025-01-01 00:00:00');

INSERT INTO productvariants (variantid, tenantid, variantname, categoryid, subcategoryid, status)
VALUES (1, 1, 'Toned Milk', 2, 3, 'active');

INSERT INTO products (productid, applocationid, tenantid, categoryid, subcategoryid, catalogueid, addonid,
                      discountid, pricingid, brandid, discountvalue, productname, productimage, productdesc,
                      productsku, productbrand, productunit, unitvalue, toppicks,
                      productcost, taxamount, taxpercent, retailprice, diffprice, diffpercent, othercost,
                      producttax, productstock, productcombo, variants, quantity, approve, productstatus,
                      created, updated)
VALUES (1, 1, 1, 2, 1, 0, 0, 0, 0, 0, 0, 'Banana Robusta', '', 'Ripe Robusta bananas', 'FRU-001', '',
        'dozen', '1', 'yes', 56, 0, 0, 60, 4, 0, 0, 0, 0, 0, 0, 1, 1, 'available',
        '2025-01-01 00:00:00', '2025-01-01 00:00:00'),
       (2, 1, 1, 2, 1, 0, 0, 1, 0, 0, 10, 'Apple Shimla', '', 'Crisp Shimla apples', 'FRU-002', '',
        'kg', '1', '', 180, 0, 0, 200, 20, 0, 0, 0, 0, 0, 0, 1, 1, 'available',
        '2025-01-01 00:00:00', '2025-01-01 00:00:00'),
       (3, 1, 1, 2, 2, 0, 0, 0, 0, 0, 0, 'Tomato', '', 'Farm fresh tomatoes', 'VEG-001', '',
        'kg', '1', 'yes', 32.5, 0, 0, 35, 2.5, 0, 0, 0, 0, 0, 0, 1, 1, 'available',
        '2025-01-01 00:00:00', '2025-01-01 00:00:00'),
       (4, 1, 1, 2, 3, 0, 0, 0, 0, 0, 0, 'Toned Milk 500 ml', '', 'Pasteurised toned milk', 'DAI-001', 'Demo Dairy',
        'ml', '500', '', 28, 0, 0, 28, 0, 0, 0, 0, 0, 0, 1, 1, 1, 'available',
        '2025-01-01 00:00:00', '2025-01-01 00:00:00'),
       (5, 1, 1, 2, 3, 0, 0, 0, 0, 0, 0, 'Toned Milk 1 l', '', 'Pasteurised toned milk', 'DAI-002', 'Demo Dairy',
        'l', '1', '', 54, 0, 0, 55, 1, 0, 0, 0, 0, 0, 1, 1, 1, 'available',
        '2025-01-01 00:00:00', '2025-01-01 00:00:00');

INSERT INTO productdiscounts (productid, discountid, discountvalue)
VALUES (2, 1, 10);

-- Offers: every product at store 1, three of them at store 2.
INSERT INTO productlocations (productlocationid, tenantid, locationid, productid, catlougeid, minquantity,
                              maxquantity, price, status)
VALUES (1, 1, 1, 1, 0, 1, 10, 56, 'Active'),
       (2, 1, 1, 2, 0, 1, 5, 180, 'Active'),
       (3, 1, 1, 3, 0, 1, 10, 32.5, 'Active'),
       (4, 1, 1, 4, 0, 1, 20, 28, 'Active'),
       (5, 1, 1, 5, 0, 1, 20, 54, 'Active'),
       (6, 1, 2, 1, 0, 1, 10, 56, 'Active'),
       (7, 1, 2, 3, 0, 1, 10, 32.5, 'Active'),
       (8, 1, 2, 4, 0, 1, 20, 28, 'Active');

-- Opening stock a week ago, then one "out" movement per order item below.
INSERT INTO productstocks (productstockid, tenantid, locationid, productid, stockdate, quantity, stocktype, status)
VALUES (1, 1, 1, 1, pg_temp.demo_at(-7, '08:00'), 100, 'in', ''),
       (2, 1, 1, 2, pg_temp.demo_at(-7, '08:00'), 50, 'in', ''),
       (3, 1, 1, 3, pg_temp.demo_at(-7, '08:00'), 80, 'in', ''),
       (4, 1, 1, 4, pg_temp.demo_at(-7, '08:00'), 40, 'in', ''),
       (5, 1, 1, 5, pg_temp.demo_at(-7, '08:00'), 40, 'in', ''),
       (6, 1, 2, 1, pg_temp.demo_at(-7, '08:00'), 60, 'in', ''),
       (7, 1, 2, 3, pg_temp.demo_at(-7, '08:00'), 50, 'in', ''),
       (8, 1, 2, 4, pg_temp.demo_at(-7, '08:00'), 30, 'in', ''),
       (9, 1, 1, 1, pg_temp.demo_at(-1, '10:00'), 2, 'out', 'Active'),
       (10, 1, 1, 4, pg_temp.demo_at(-1, '10:00'), 2, 'out', 'Active'),
       (11, 1, 1, 3, pg_temp.demo_at(0, '10:45'), 1, 'out', 'Active'),
       (12, 1, 1, 5, pg_temp.demo_at(0, '10:45'), 1, 'out', 'Active'),
       (13, 1, 2, 1, pg_temp.demo_at(0, '11:30'), 1, 'out', 'Active');

-- ---------------------------------------------------------------------------
-- Orders
-- ---------------------------------------------------------------------------

-- 1-1: yesterday, store 1, customer 1, delivered.
-- 1-2: today, store 1, customer 2, pending (its delivery waits in the rider's queue).
-- 1-3: today, store 2, customer 1, just created (no delivery yet).
INSERT INTO orders (orderheaderid, tenantid, locationid, applocationid, moduleid, partnerid, configid,
                    categoryid, subcategoryid, orderid, orderdate, deliverytime, deliverytype, orderstatus,
                    pending, processing, ready, delivered, cancelled, customerid,
                    pickupaddress, pickupcustomer, pickupcontactno, pickuplocation, pickupcity,
                    pickuplat, pickuplong, pickuplocationid,
                    deliveryid, deliverycustomer, deliverycontactno, deliveryaddress, deliverylocation,
                    deliverycity, deliverylocationid, deliverylat, deliverylong,
                    promotionid, promovalue, promoname, promoterms, promoamount,
                    orderamount, taxamount, ordercharges, ordervalue, deliverycharge, deliveryamt,
                    itemcount, paymenttype, paymentstatus, ordernotes, kms, remarks,
                    tenantuserid, partneruserid, smsdelivery)
VALUES (1, 1, 1, 1, 2, 1, 1, 2, 3, '1-1', pg_temp.demo_at(-1, '10:00'), pg_temp.demo_at(-1, '11:00'), '',
        'delivered', pg_temp.demo_text(-1, '10:15'), pg_temp.demo_text(-1, '10:05'),
        pg_temp.demo_text(-1, '10:10'), pg_temp.demo_text(-1, '10:55'), '', 1,
        '21 Second Avenue', 'Demo Mart Anna Nagar', '9000000002', 'Anna Nagar', 'Chennai',
        '13.0860', '80.2101', 0,
        1, 'Meena Iyer', '9100000001', '12 Third Main Road', 'Anna Nagar',
        'Chennai', 1, '13.0850', '80.2110',
        0, 0, '', '', 0,
        168, 0, 0, 198, 30, 30,
        2, 43, 1, 'Please ring the bell', '3.5', '',
        2, 0, 0),
       (2, 1, 1, 1, 2, 1, 1, 2, 3, '1-2', pg_temp.demo_at(0, '10:45'), pg_temp.demo_at(0, '12:00'), '',
        'pending', pg_temp.demo_text(0, '11:00'), '', '', '', '', 2,
        '21 Second Avenue', 'Demo Mart Anna Nagar', '9000000002', 'Anna Nagar', 'Chennai',
        '13.0860', '80.2101', 0,
        2, 'Karthik Subramanian', '9100000002', '44 Bazullah Road', 'T Nagar',
        'Chennai', 2, '13.0440', '80.2330',
        0, 0, '', '', 0,
        86.5, 0, 0, 116.5, 30, 30,
        2, 43, 0, '', '2.4', '',
        2, 0, 0),
       (3, 1, 2, 1, 2, 1, 1, 2, 3, '1-3', pg_temp.demo_at(0, '11:30'), pg_temp.demo_at(0, '18:00'), '',
        'created', '', '', '', '', '', 1,
        '8 Usman Road', 'Demo Mart T Nagar', '9000000005', 'T Nagar', 'Chennai',
        '13.0418', '80.2341', 0,
        1, 'Meena Iyer', '9100000001', '3 Cathedral Road', 'Gopalapuram',
        'Chennai', 3, '13.0500', '80.2570',
        0, 0, '', '', 0,
        56, 0, 0, 81, 25, 25,
        1, 43, 0, 'Deliver to the office reception', '2.9', '',
        0, 0, 0);

INSERT INTO orderdetails (orderdetailid, orderheaderid, tenantid, locationid, productid, productname,
                          productdescription, unitname, productaddondescription,
                          supplyqty, balanceqty, orderqty, price,
                          unitid, productaddonid, addontypeid, productmapid, productvariantid,
                          discountid, discountname, discountcode, discountterms,
                          discountpercentage, discountamount, landingamount, taxpercentage, taxamount,
                          productsumprice, itemstatus, delivered)
VALUES (1, 1, 1, 1, 1, 'Banana Robusta', 'Ripe Robusta bananas', 'dozen', '', 2, 0, 2, 56,
        0, 0, 0, 0, 0, 0, '', '', '', 0, 0, 112, 0, 0, 112, 'delivered', ''),
       (2, 1, 1, 1, 4, 'Toned Milk 500 ml', 'Pasteurised toned milk', 'ml', '', 2, 0, 2, 28,
        0, 0, 0, 0, 1, 0, '', '', '', 0, 0, 56, 0, 0, 56, 'delivered', ''),
       (3, 2, 1, 1, 3, 'Tomato', 'Farm fresh tomatoes', 'kg', '', 0, 1, 1, 32.5,
        0, 0, 0, 0, 0, 0, '', '', '', 0, 0, 32.5, 0, 0, 32.5, 'pending', ''),
       (4, 2, 1, 1, 5, 'Toned Milk 1 l', 'Pasteurised toned milk', 'l', '', 0, 1, 1, 54,
        0, 0, 0, 0, 1, 0, '', '', '', 0, 0, 54, 0, 0, 54, 'pending', ''),
       (5, 3, 1, 2, 1, 'Banana Robusta', 'Ripe Robusta bananas', 'dozen', '', 0, 1, 1, 56,
        0, 0, 0, 0, 0, 0, '', '', '', 0, 0, 56, 0, 0, 56, 'created', '');

-- ---------------------------------------------------------------------------
-- Deliveries
-- ---------------------------------------------------------------------------

-- 1: order 1-1, delivered yesterday by rider 3.
-- 2: order 1-2, pending today for rider 3 (GET .../mob/deliveries/getdeliveryqueues?userid=3).
INSERT INTO deliveries (deliveryid, orderheaderid, applocationid, configid, partnerid, tenantid, moduleid,
                        locationid, categoryid, subcategoryid, userid, orderid, deliverydate, orderstatus,
                        assigntime, starttime, arrivaltime, pickuptime, deliverytime, canceltime,
                        itemcount, orderamount, deliverycharges, firstmilekm, firstmilecharges,
                        lastmilecharges, ridercharges, deliveryamt,
                        customerid, pickuplocationid, deliverycustomerid, deliverylocationid,
                        pickupcustomer, pickupcontactno, pickupaddress, pickuplocation, pickuplat, pickuplon,
                        deliverycustomer, deliverycontactno, deliveryaddress, deliverylocation,
                        droplat, droplon, deliverylat, deliverylong, riderslat, riderslon,
                        deliverytype, notes, ordernotes, kms, actualkms, riderkms, kmcal, feedback,
                        smsdelivery, paymenttype)
VALUES (1, 1, 1, 1, 1, 1, 2, 1, 2, 3, 3, '1-1', pg_temp.demo_at(-1, '10:15'), 'delivered',
        pg_temp.demo_text(-1, '10:15'), pg_temp.demo_text(-1, '10:20'), pg_temp.demo_text(-1, '10:25'),
        pg_temp.demo_text(-1, '10:30'), pg_temp.demo_text(-1, '10:55'), '',
        2, 168, 30, 0, 0, 0, 20, 30,
        1, 0, 1, 1,
        'Demo Mart Anna Nagar', '9000000002', '21 Second Avenue', 'Anna Nagar', '13.0860', '80.2101',
        'Meena Iyer', '9100000001', '12 Third Main Road', 'Anna Nagar',
        '13.0850', '80.2110', '13.0850', '80.2110', '13.0850', '80.2110',
        '', '', 'Please ring the bell', 3.5, 3.8, '3.8', '', 'Quick delivery',
        0, 43),
       (2, 2, 1, 1, 1, 1, 2, 1, 2, 3, 3, '1-2', pg_temp.demo_at(0, '11:00'), 'pending',
        '', '', '', '', '', '',
        2, 86.5, 30, 0, 0, 0, 20, 30,
        2, 0, 2, 2,
        'Demo Mart Anna Nagar', '9000000002', '21 Second Avenue', 'Anna Nagar', '13.0860', '80.2101',
        'Karthik Subramanian', '9100000002', '44 Bazullah Road', 'T Nagar',
        '13.0440', '80.2330', '', '', '', '',
        '', '', '', 2.4, 0, NULL, NULL, NULL,
        0, 43);

INSERT INTO deliveryqueues (queueid, tenantid, locationid, orderheaderid, deliveryid, userid, partnerid, orderid,
                            latitude, longitude, accept, decline, queuestatus)
VALUES (1, 1, 1, 1, 1, 3, 1, '1-1', '', '', 0, 0, 0),
       (2, 1, 1, 2, 2, 3, 1, '1-2', '', '', 0, 0, 0);

-- ---------------------------------------------------------------------------
-- Move every sequence past the explicit ids above.
-- ---------------------------------------------------------------------------

SELECT setval(pg_get_serial_sequence('app_users', 'userid'), (SELECT MAX(userid) FROM app_users));
SELECT setval(pg_get_serial_sequence('tenants', 'tenantid'), (SELECT MAX(tenantid) FROM tenants));
SELECT setval(pg_get_serial_sequence('tenantlocations', 'locationid'), (SELECT MAX(locationid) FROM tenantlocations));
SELECT setval(pg_get_serial_sequence('tenantcustomers', 'tenantcustomerid'), (SELECT MAX(tenantcustomerid) FROM tenantcustomers));
SELECT setval(pg_get_serial_sequence('ordersequences', 'sequenceid'), (SELECT MAX(sequenceid) FROM ordersequences));
SELECT setval(pg_get_serial_sequence('customers', 'customerid'), (SELECT MAX(customerid) FROM customers));
SELECT setval(pg_get_serial_sequence('customerlocations', 'locationid'), (SELECT MAX(locationid) FROM customerlocations));
SELECT setval(pg_get_serial_sequence('products', 'productid'), (SELECT MAX(productid) FROM products));
SELECT setval(pg_get_serial_sequence('productlocations', 'productlocationid'), (SELECT MAX(productlocationid) FROM productlocations));
SELECT setval(pg_get_serial_sequence('productstocks', 'productstockid'), (SELECT MAX(productstockid) FROM productstocks));
SELECT setval(pg_get_serial_sequence('productvariants', 'variantid'), (SELECT MAX(variantid) FROM productvariants));
SELECT setval(pg_get_serial_sequence('orders', 'orderheaderid'), (SELECT MAX(orderheaderid) FROM orders));
SELECT setval(pg_get_serial_sequence('orderdetails', 'orderdetailid'), (SELECT MAX(orderdetailid) FROM orderdetails));
SELECT setval(pg_get_serial_sequence('deliveries', 'deliveryid'), (SELECT MAX(deliveryid) FROM deliveries));
SELECT setval(pg_get_serial_sequence('deliveryqueues', 'queueid'), (SELECT MAX(queueid) FROM deliveryqueues));

COMMIT;
