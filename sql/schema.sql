-- Development schema of the service database (PostgreSQL 15).
--
-- Load into an empty database:
--   psql -v ON_ERROR_STOP=1 -d <db> -f sql/schema.sql
-- Every statement is guarded with IF NOT EXISTS, so loading the file again
-- leaves existing tables, indexes and rows untouched.
--
-- Conventions:
--   * integers and ids are bigint; database-assigned keys are bigserial;
--   * `real` holds the amounts the service keeps in 32 bits, `double precision`
--     the 64-bit ones, `numeric` the delivery distances the reports sum and round;
--   * coordinates, distances of orders and every status-time column the service
--     may write as empty text are `text`;
--   * date and time columns are timestamp without time zone (the service's
--     connections run in Asia/Kolkata).
-- Each table has exactly the columns the service's statements may rely on, so a
-- statement that needs another column fails here as it would on a deployed
-- database. There are no foreign keys: other systems write several of these tables and the
-- service's statements rely only on the primary keys and the unique key of
-- productlocations.
--
-- `stockrequests` is not created here: the service creates or completes it at
-- start-up.

SET client_min_messages = warning;

-- ---------------------------------------------------------------------------
-- Accounts and tenants
-- ---------------------------------------------------------------------------

-- Everyone who signs in to the console or the staff and rider apps.
-- configid: 1 = store and tenant accounts, 2 = customers, 6 = riders.
-- roleid: 1 = tenant owner, 0 = a store location's own account.
CREATE TABLE IF NOT EXISTS app_users (
    userid        bigserial PRIMARY KEY,
    authname      text,
    firstname     text,
    lastname      text,
    password      text,
    email         text,
    dialcode      text,
    contactno     text,
    configid      bigint,
    authmode      bigint,
    roleid        bigint,
    pin           bigint,
    deviceid      text,
    devicetype    text,
    userfcmtoken  text,
    address       text,
    suburb        text,
    city          text,
    state         text,
    postcode      text,
    latitude      text,
    longitude     text,
    partnerid     bigint,
    tenantid      bigint,
    locationid    bigint,
    applocationid bigint,
    status        text,
    shiftid       bigint
);

-- Merchants. The tenant reads select every column: further columns of a
-- deployed table are reported when present; this one has paymenttype and
-- lastname, which the service never writes.
CREATE TABLE IF NOT EXISTS tenants (
    tenantid       bigserial PRIMARY KEY,
    tenantname     text,
    configid       bigint,
    partnerid      bigint,
    moduleid       bigint,
    tenanttype     text,
    registrationno text,
    tenanttoken    text,
    companyname    text,
    devicetype     text,
    deviceid       text,
    firstname      text,
    lastname       text,
    primaryemail   text,
    primarycontact text,
    categoryid     bigint,
    subcategoryid  bigint,
    address        text,
    suburb         text,
    city           text,
    state          text,
    postcode       text,
    latitude       text,
    longitude      text,
    tenantimage    text,
    tenantinfo     text,
    licenseno      text,
    paymenttype    bigint,
    paymode1       bigint,
    paymode2       bigint,
    promotion      bigint,
    minorder       bigint,
    applocationid  bigint,
    approved       bigint DEFAULT 0,
    status         text DEFAULT 'Active',
    partneruserid  bigint,
    allocationid   bigint
);

-- A tenant's store locations.
CREATE TABLE IF NOT EXISTS tenantlocations (
    locationid     bigserial PRIMARY KEY,
    tenantid       bigint,
    applocationid  bigint,
    moduleid       bigint,
    locationname   text,
    email          text,
    contactno      text,
    latitude       text,
    longitude      text,
    address        text,
    suburb         text,
    city           text,
    state          text,
    postcode       text,
    opentime       text,
    closetime      text,
    partnerid      bigint,
    deliveryradius bigint,
    deliverymins   bigint,
    cancelsecs     bigint,
    status         text DEFAULT 'Active'
);

-- Links between a tenant's store and a customer.
CREATE TABLE IF NOT EXISTS tenantcustomers (
    tenantcustomerid   bigserial PRIMARY KEY,
    tenantid           bigint,
    locationid         bigint,
    customerid         bigint,
    moduleid           bigint,
    customerlocationid bigint,
    status             bigint,
    created            timestamp,
    updated            timestamp
);

-- Delivery pricing slabs per tenant and service area (maintained outside the service).
CREATE TABLE IF NOT EXISTS tenantpricing (
    tenantpricingid bigint PRIMARY KEY,
    pricingid       bigint,
    tenantid        bigint,
    applocationid   bigint,
    pricingtypeid   bigint,
    configid        bigint,
    slab            text,
    pricingdate     date,
    baseprice       real,
    priceperkm      real,
    othercharges    real,
    minkm           bigint,
    maxkm           bigint,
    orders          bigint
);

-- Delivery time slots offered to customers; the service reads the first row.
CREATE TABLE IF NOT EXISTS tenantslot (
    slot1  text,
    slot2  text,
    slot3  text
);

-- A tenant's order numbering row. orderseqno is the last number used; it
-- starts at 0 so that the first order is numbered <tenant>-1.
CREATE TABLE IF NOT EXISTS ordersequences (
    sequenceid        bigserial PRIMARY KEY,
    tenantid          bigint,
    orderprefix       text DEFAULT 'ORD',
    customerprefix    text DEFAULT 'CUS',
    appointmentprefix text DEFAULT 'ORD',
    receiptprefix     text DEFAULT 'REC',
    paymentprefix     text DEFAULT 'PAY',
    subprefix         text,
    orderseqno        bigint DEFAULT 0
);

-- ---------------------------------------------------------------------------
-- Customers
-- ---------------------------------------------------------------------------

CREATE TABLE IF NOT EXISTS customers (
    customerid    bigserial PRIMARY KEY,
    firstname     text,
    lastname      text,
    profileimage  text,
    gender        text,
    dob           text,
    dialcode      text,
    contactno     text,
    email         text,
    deviceid      text,
    devicetype    text,
    authmode      bigint,
    configid      bigint,
    customertoken text,
    address       text,
    suburb        text,
    city          text,
    state         text,
    landmark      text,
    doorno        text,
    postcode      text,
    latitude      text,
    longitude     text,
    applocationid bigint,
    status        bigint,
    intro         text
);

-- Customer addresses; primaryaddress 1 marks the primary one.
CREATE TABLE IF NOT EXISTS customerlocations (
    locationid     bigserial PRIMARY KEY,
    customerid     bigint,
    address        text,
    suburb         text,
    city           text,
    state          text,
    landmark       text,
    doorno         text,
    postcode       text,
    latitude       text,
    longitude      text,
    primaryaddress bigint,
    status         bigint,
    defaultaddress text
);

-- Requests raised by customers (the table name is singular).
CREATE TABLE IF NOT EXISTS customerrequest (
    customerrequestid bigserial PRIMARY KEY,
    referencedate     timestamp,
    referencetype     text,
    customerid        bigint,
    tenantid          bigint,
    apptypeid         bigint,
    locationid        bigint,
    subject           text,
    remarks           text,
    status            bigint,
    created           timestamp,
    updated           timestamp
);

-- ---------------------------------------------------------------------------
-- Catalogue and stock
-- ---------------------------------------------------------------------------

-- productstatus: 'available' or 'outofstock'; approve 1 = visible in listings.
CREATE TABLE IF NOT EXISTS products (
    productid     bigserial PRIMARY KEY,
    applocationid bigint,
    tenantid      bigint,
    categoryid    bigint,
    subcategoryid bigint,
    catalogueid   bigint,
    addonid       bigint,
    discountid    bigint,
    pricingid     bigint,
    brandid       bigint,
    discountvalue double precision,
    productname   text,
    productimage  text,
    productdesc   text,
    productsku    text,
    productbrand  text,
    productunit   text,
    unitvalue     text,
    toppicks      text,
    productcost   double precision,
    taxamount     double precision,
    taxpercent    double precision,
    retailprice   double precision,
    diffprice     double precision,
    diffpercent   double precision,
    othercost     double precision,
    producttax    bigint DEFAULT 0,
    productstock  bigint DEFAULT 0,
    productcombo  bigint DEFAULT 0,
    variants      bigint DEFAULT 0,
    quantity      bigint,
    approve       bigint,
    productstatus text,
    created       timestamp,
    updated       timestamp
);

-- A product offered at a store location, with its price and limits.
CREATE TABLE IF NOT EXISTS productlocations (
    productlocationid bigserial PRIMARY KEY,
    tenantid          bigint,
    locationid        bigint,
    productid         bigint,
    catlougeid        bigint,
    minquantity       bigint DEFAULT 0,
    maxquantity       bigint DEFAULT 0,
    price             real DEFAULT 0,
    status            text,
    CONSTRAINT productlocations_tenant_location_product_key
        UNIQUE (tenantid, locationid, productid)
);

-- The stock ledger: one row per movement; stock is "in" minus "out".
CREATE TABLE IF NOT EXISTS productstocks (
    productstockid bigserial PRIMARY KEY,
    tenantid       bigint,
    locationid     bigint,
    productid      bigint,
    stockdate      timestamp,
    quantity       bigint,
    stocktype      text,
    status         text,
    minquantity    bigint,
    maxquantity    bigint
);

CREATE TABLE IF NOT EXISTS productcategories (
    categoryid          bigint PRIMARY KEY,
    moduleid            bigint,
    tenantid            bigint,
    categorytypeid      bigint,
    categoryname        text,
    image               text,
    catalougecategoryid bigint,
    sortorder           bigint,
    status              text,
    createdby           bigint,
    created             timestamp,
    updated             timestamp
);

CREATE TABLE IF NOT EXISTS productsubcategories (
    subcatid   bigint PRIMARY KEY,
    categoryid bigint,
    tenantid   bigint,
    subcatname text,
    image      text,
    status     text,
    sortorder  bigint,
    createdby  bigint,
    created    timestamp,
    updated    timestamp
);

-- Variant groups; products of a group carry its variantid in products.variants.
CREATE TABLE IF NOT EXISTS productvariants (
    variantid     bigserial PRIMARY KEY,
    tenantid      bigint,
    variantname   text,
    categoryid    bigint DEFAULT 0,
    subcategoryid bigint,
    status        text DEFAULT 'active'
);

CREATE TABLE IF NOT EXISTS productdiscounts (
    productid     bigint NOT NULL,
    discountid    bigint NOT NULL,
    discountvalue double precision,
    PRIMARY KEY (productid, discountid)
);

-- ---------------------------------------------------------------------------
-- Orders
-- ---------------------------------------------------------------------------

-- Order headers. orderdate and deliverytime are wall-clock times; the
-- status-time columns (pending .. cancelled) are text because the service
-- writes empty text into them. kms and the coordinates are text for the same
-- reason.
CREATE TABLE IF NOT EXISTS orders (
    orderheaderid      bigserial PRIMARY KEY,
    tenantid           bigint,
    locationid         bigint,
    applocationid      bigint,
    moduleid           bigint,
    partnerid          bigint,
    configid           bigint,
    categoryid         bigint,
    subcategoryid      bigint,
    orderid            text,
    orderdate          timestamp,
    deliverytime       timestamp,
    deliverytype       text,
    orderstatus        text,
    pending            text,
    processing         text,
    ready              text,
    delivered          text,
    cancelled          text,
    customerid         bigint,
    pickupaddress      text,
    pickupcustomer     text,
    pickupcontactno    text,
    pickuplocation     text,
    pickupcity         text,
    pickuplat          text,
    pickuplong         text,
    pickuplocationid   bigint,
    deliveryid         bigint,
    deliverycustomer   text,
    deliverycontactno  text,
    deliveryaddress    text,
    deliverylocation   text,
    deliverycity       text,
    deliverylocationid bigint,
    deliverylat        text,
    deliverylong       text,
    promotionid        bigint,
    promovalue         bigint,
    promoname          text,
    promoterms         text,
    promoamount        real,
    orderamount        real,
    taxamount          real,
    ordercharges       real,
    ordervalue         real,
    deliverycharge     real,
    deliveryamt        real,
    itemcount          bigint,
    paymenttype        bigint,
    paymentstatus      bigint,
    ordernotes         text,
    kms                text,
    remarks            text,
    tenantuserid       bigint,
    partneruserid      bigint,
    smsdelivery        bigint DEFAULT 0
);

-- Order items. The order history reads them with a.*: an orderamount or
-- totaltaxamount column of a deployed table is reported when present; this
-- one has both, nullable and never written by the service.
CREATE TABLE IF NOT EXISTS orderdetails (
    orderdetailid           bigserial PRIMARY KEY,
    orderheaderid           bigint,
    tenantid                bigint,
    locationid              bigint,
    productid               bigint,
    productname             text,
    productdescription      text,
    unitname                text,
    productaddondescription text,
    supplyqty               double precision,
    balanceqty              double precision,
    orderqty                double precision,
    price                   double precision,
    unitid                  bigint,
    productaddonid          bigint,
    addontypeid             bigint,
    productmapid            bigint,
    productvariantid        bigint,
    discountid              bigint,
    discountname            text,
    discountcode            text,
    discountterms           text,
    discountpercentage      double precision,
    discountamount          double precision,
    landingamount           double precision,
    taxpercentage           double precision,
    taxamount               double precision,
    productsumprice         double precision,
    itemstatus              text,
    delivered               text,
    orderamount             double precision,
    totaltaxamount          double precision
);

-- ---------------------------------------------------------------------------
-- Deliveries
-- ---------------------------------------------------------------------------

-- Delivery jobs, one per carried order. deliverydate is a timestamp; the
-- status-time columns (assigntime .. canceltime) are text. kms and actualkms
-- are numeric because the reports sum and round them.
CREATE TABLE IF NOT EXISTS deliveries (
    deliveryid            bigserial PRIMARY KEY,
    orderheaderid         bigint,
    applocationid         bigint,
    configid              bigint,
    partnerid             bigint,
    tenantid              bigint,
    moduleid              bigint,
    locationid            bigint,
    categoryid            bigint,
    subcategoryid         bigint,
    userid                bigint,
    orderid               text,
    deliverydate          timestamp,
    orderstatus           text,
    assigntime            text,
    starttime             text,
    arrivaltime           text,
    pickuptime            text,
    deliverytime          text,
    canceltime            text,
    itemcount             bigint,
    orderamount           real,
    deliverycharges       real,
    firstmilekm           real,
    firstmilecharges      real,
    lastmilecharges       real,
    ridercharges          real,
    deliveryamt           real,
    customerid            bigint,
    pickuplocationid      bigint,
    deliverycustomerid    bigint,
    deliverylocationid    bigint,
    pickupcustomer        text,
    pickupcontactno       text,
    pickupaddress         text,
    pickuplocation        text,
    pickuplat             text,
    pickuplon             text,
    deliverycustomer      text,
    deliverycontactno     text,
    deliveryaddress       text,
    deliverylocation      text,
    droplat               text,
    droplon               text,
    deliverylat           text,
    deliverylong          text,
    riderslat             text,
    riderslon             text,
    deliverytype          text,
    notes                 text,
    ordernotes            text,
    kms                   numeric,
    actualkms             numeric,
    riderkms              text,
    kmcal                 text,
    feedback              text,
    smsdelivery           bigint,
    paymenttype           bigint,
    expecteddeliverytime  text,
    profit                bigint,
    transitminutes        bigint,
    calculationdistancekm bigint
);

-- One row per created delivery; nothing in the service reads it back.
CREATE TABLE IF NOT EXISTS deliveryqueues (
    queueid       bigserial PRIMARY KEY,
    tenantid      bigint,
    locationid    bigint,
    orderheaderid bigint,
    deliveryid    bigint,
    userid        bigint,
    partnerid     bigint,
    orderid       text,
    latitude      text,
    longitude     text,
    accept        bigint,
    decline       bigint,
    queuestatus   bigint
);

-- ---------------------------------------------------------------------------
-- Fleet (written by the rider back-office; the service only reads)
-- ---------------------------------------------------------------------------

CREATE TABLE IF NOT EXISTS partnerinfo (
    partnerid      bigint PRIMARY KEY,
    partnertypeid  bigint,
    applocationid  bigint,
    partnername    text,
    primarycontact text,
    primaryemail   text,
    contactno      text,
    address        text,
    suburb         text,
    state          text,
    city           text,
    partnerimage   text,
    status         text,
    allocationid   bigint
);

-- onduty 1 = the rider is on duty.
CREATE TABLE IF NOT EXISTS app_userpools (
    poolid bigint NOT NULL,
    userid bigint NOT NULL,
    onduty bigint,
    PRIMARY KEY (poolid, userid)
);

CREATE TABLE IF NOT EXISTS ridersettings (
    userid           bigint PRIMARY KEY,
    shiftid          bigint,
    identificationno text,
    registrationno   text,
    licenseno        text,
    vehiclename      text,
    vehicleno        text,
    insuranceno      text,
    insurancedate    text
);

CREATE TABLE IF NOT EXISTS ridershifts (
    shiftid           bigint PRIMARY KEY,
    applocationid     bigint,
    shiftdate         text,
    starttime         text,
    endtime           text,
    shifthours        real,
    basefare          real,
    additionalkm      real,
    additionalcharges real,
    fuelcharge        real,
    orders            bigint
);

-- Attendance logs; logstatus 0 = an open log.
CREATE TABLE IF NOT EXISTS riderlogs (
    logid      bigint PRIMARY KEY,
    userid     bigint,
    partnerid  bigint,
    shiftid    bigint,
    logdate    timestamp,
    login      text,
    logout     text,
    latitude   text,
    longitude  text,
    shifthours real,
    workhours  real,
    shorthours real,
    logstatus  bigint
);

CREATE TABLE IF NOT EXISTS riderbreaks (
    logid      bigint,
    userid     bigint,
    breakhours real
);

-- ---------------------------------------------------------------------------
-- App reference data (maintained by administrators; the service only reads)
-- ---------------------------------------------------------------------------

-- Service areas.
CREATE TABLE IF NOT EXISTS app_location (
    applocationid bigint PRIMARY KEY,
    locationname  text,
    image         text,
    city          text,
    state         text,
    postcode      text,
    latitude      text,
    longitude     text,
    opentime      text,
    closetime     text,
    radius        bigint,
    status        text,
    qrmode        bigint,
    logseconds    bigint
);

-- Console users assigned to service areas; notify 'true' marks an
-- administrator who receives notifications.
CREATE TABLE IF NOT EXISTS app_locationconfig (
    applocationid bigint,
    userid        bigint,
    notify        text,
    status        text
);

-- App types and allocation types (told apart by tag).
CREATE TABLE IF NOT EXISTS app_types (
    apptypeid bigint PRIMARY KEY,
    mapid     bigint,
    typename  text,
    tag       text,
    status    text
);

CREATE TABLE IF NOT EXISTS app_category (
    categoryid   bigint PRIMARY KEY,
    categoryname text,
    categorytype bigint,
    sortorder    bigint,
    imageurl     text,
    iconurl      text,
    profileurl   text,
    crossaxis    bigint,
    mainaxis     bigint,
    status       text,
    created      timestamp,
    updated      timestamp
);

CREATE TABLE IF NOT EXISTS app_subcategory (
    subcategoryid   bigint PRIMARY KEY,
    categoryid      bigint,
    subcategoryname text,
    status          text
);

CREATE TABLE IF NOT EXISTS app_module (
    categoryid bigint NOT NULL,
    moduleid   bigint NOT NULL,
    PRIMARY KEY (categoryid, moduleid)
);

CREATE TABLE IF NOT EXISTS app_config (
    configid          bigint PRIMARY KEY,
    appname           text,
    paymentdevkey     text,
    paymentlivekey    text,
    fcmkey            text,
    googleapikey      text,
    applocationradius bigint,
    smsproviderid     bigint
);

CREATE TABLE IF NOT EXISTS smsproviders (
    providerid  bigint PRIMARY KEY,
    providerapi text,
    providerkey text
);

-- ---------------------------------------------------------------------------
-- Indexes for the look-ups and listings
-- ---------------------------------------------------------------------------

-- Tenant order listings: tenant, status, day of the delivery time.
CREATE INDEX IF NOT EXISTS orders_tenant_status_day_idx
    ON orders (tenantid, orderstatus, (deliverytime::date));
-- Tenant order listings choose their page from this index alone: the delivery time and the
-- order id ride along, so the matching ids are sorted without reading their rows (the server
-- also builds it at start-up, concurrently, when a database lacks it).
CREATE INDEX IF NOT EXISTS orders_tenant_listing_idx
    ON orders (tenantid, orderstatus, (deliverytime::date)) INCLUDE (deliverytime, orderheaderid);
CREATE INDEX IF NOT EXISTS orders_customerid_idx ON orders (customerid);
CREATE INDEX IF NOT EXISTS orders_partnerid_idx ON orders (partnerid);
CREATE INDEX IF NOT EXISTS orders_applocationid_idx ON orders (applocationid);
CREATE INDEX IF NOT EXISTS orders_locationid_idx ON orders (locationid);

CREATE INDEX IF NOT EXISTS orderdetails_orderheaderid_idx ON orderdetails (orderheaderid);

-- Rider listings and queue: rider and delivery status.
CREATE INDEX IF NOT EXISTS deliveries_user_status_idx ON deliveries (userid, orderstatus);
-- Partner, tenant and store listings page newest first: each subject with the delivery id, so a
-- page is read in index order instead of sorting or filtering the whole table.
CREATE INDEX IF NOT EXISTS deliveries_partner_newest_idx ON deliveries (partnerid, deliveryid);
CREATE INDEX IF NOT EXISTS deliveries_tenant_newest_idx ON deliveries (tenantid, deliveryid);
CREATE INDEX IF NOT EXISTS deliveries_store_newest_idx ON deliveries (tenantid, locationid, deliveryid);
CREATE INDEX IF NOT EXISTS deliveries_locationid_idx ON deliveries (locationid);
CREATE INDEX IF NOT EXISTS deliveries_orderheaderid_idx ON deliveries (orderheaderid);

-- Stock balances per product and store location.
CREATE INDEX IF NOT EXISTS productstocks_product_location_idx ON productstocks (productid, locationid);
CREATE INDEX IF NOT EXISTS products_tenantid_idx ON products (tenantid);
CREATE INDEX IF NOT EXISTS productlocations_productid_idx ON productlocations (productid);

CREATE INDEX IF NOT EXISTS ordersequences_tenantid_idx ON ordersequences (tenantid);

-- Sign-in and duplicate look-ups.
CREATE INDEX IF NOT EXISTS app_users_contactno_idx ON app_users (contactno);
CREATE INDEX IF NOT EXISTS app_users_authname_idx ON app_users (authname);
CREATE INDEX IF NOT EXISTS app_users_locationid_idx ON app_users (locationid);
CREATE INDEX IF NOT EXISTS tenants_primarycontact_idx ON tenants (primarycontact);
CREATE INDEX IF NOT EXISTS tenantlocations_tenantid_idx ON tenantlocations (tenantid);
CREATE INDEX IF NOT EXISTS customers_contactno_idx ON customers (contactno);
CREATE INDEX IF NOT EXISTS tenantcustomers_customerid_idx ON tenantcustomers (customerid);
CREATE INDEX IF NOT EXISTS customerlocations_customerid_idx ON customerlocations (customerid);
CREATE INDEX IF NOT EXISTS customerrequest_customerid_idx ON customerrequest (customerid);

-- Attendance logs by rider and day.
CREATE INDEX IF NOT EXISTS riderlogs_userid_logdate_idx ON riderlogs (userid, logdate);

-- Tenant stores and staff: a tenant's staff list.
CREATE INDEX IF NOT EXISTS app_users_tenantid_idx ON app_users (tenantid);

-- Catalogue: a store's offers (storefront and full listing by store) and a tenant's newest products.
CREATE INDEX IF NOT EXISTS productlocations_locationid_idx ON productlocations (locationid);
CREATE INDEX IF NOT EXISTS products_tenant_newest_idx ON products (tenantid, productid);

-- Analytics: the products of a tenant's orders per bucket (time series) read from the index alone.
CREATE INDEX IF NOT EXISTS orderdetails_order_product_idx ON orderdetails (orderheaderid, productid);
-- Analytics: a rider's deliveries in a date range (rider report by service area or partner).
CREATE INDEX IF NOT EXISTS deliveries_user_day_idx ON deliveries (userid, (deliverydate::date));
-- Analytics: monthly counts of a store location for the current year, from the index alone.
CREATE INDEX IF NOT EXISTS orders_location_day_idx ON orders (locationid, orderdate) INCLUDE (tenantid);
CREATE INDEX IF NOT EXISTS deliveries_location_day_idx ON deliveries (locationid, deliverydate) INCLUDE (tenantid);
-- Orders: a partner's and a customer's listings read their newest orders first from the index
-- (these replace the single-column indexes on the same leading column).
CREATE INDEX IF NOT EXISTS orders_partner_newest_idx ON orders (partnerid, orderheaderid);
CREATE INDEX IF NOT EXISTS orders_customer_newest_idx ON orders (customerid, orderheaderid);
DROP INDEX IF EXISTS orders_partnerid_idx;
DROP INDEX IF EXISTS orders_customerid_idx;
