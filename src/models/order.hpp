/*
 * Describes an order at each stage of its life as records mapped to JSON and tables. A creation
 * body is parsed as Orders, either directly or nested in OrderWrapper, and its Items are
 * OrderDetail rows stored apart from the header. The delivery flow later writes to the same orders
 * row through the much smaller Updateorderstatus. Reading uses separate shapes: OrderInfo is one
 * flat row per order, while CustomerOrder nests OrderDetails items. Several keys and number types
 * differ between the stored and the read shapes, so a change to one has to be checked against its
 * counterparts.
 */
#pragma once
// Orders: the order header and its items as clients send and receive them, the numbering row,
// and the read-only shapes of the listings and the customer's order history.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "models/shared.hpp"
#include "platform/json/record.hpp"

namespace app {

// One order item, as received in `items`, stored in orderdetails and returned.
struct OrderDetail {
  int64_t Orderdetailid = 0;
  // Links the item to its header in orders. The key of the item row is Orderdetailid, so several
  // items can share one value here.
  int64_t Orderheaderid = 0;
  int64_t Tenantid = 0;
  int64_t Locationid = 0;
  int64_t Productid = 0;
  std::string Productname;
  std::string Productdescription;
  // Quantities are double, which leaves room for parts of a unit such as 0.5.
  double Supplyqty = 0;
  double Balanceqty = 0;
  double Orderqty = 0;
  double Price = 0;
  int64_t Unitid = 0;
  std::string Unitname;
  int64_t Productaddonid = 0;
  int64_t Addontypeid = 0;
  int64_t Productmapid = 0;
  int64_t Productvariantid = 0;
  std::string Productaddondescription;
  int64_t Discountid = 0;
  std::string Discountname;
  std::string Discountcode;
  std::string Discountterms;
  double Discountpercentage = 0;
  double Discountamount = 0;
  double Landingamount = 0;
  double Taxpercentage = 0;
  double Taxamount = 0;
  // Item money is double while the header's amounts are float. The float 0.1 widened to double is
  // about 0.1000000015, so an item sum and a header amount can differ even when both were entered
  // as the same figure.
  double Productsumprice = 0;
  std::string Itemstatus;
  std::string Delivered;
  double Orderamount = 0;    // never read from a body, never sent, never stored
  std::string Productimage;  // carried in JSON only; the item row has no image

  // Orderamount needs all three marks: never keeps it out of JSON, readonly keeps it out of
  // writes, and "-" gives it no column. Productimage lacks never, so it still travels in JSON
  // while the item row ignores it.
  PLATFORM_RECORD(OrderDetail, "orderdetails", FIELD(Orderdetailid, platform::key), FIELD(Orderheaderid),
                  FIELD(Tenantid), FIELD(Locationid), FIELD(Productid), FIELD(Productname),
                  FIELD(Productdescription), FIELD(Supplyqty), FIELD(Balanceqty), FIELD(Orderqty),
                  FIELD(Price), FIELD(Unitid), FIELD(Unitname), FIELD(Productaddonid), FIELD(Addontypeid),
                  FIELD(Productmapid), FIELD(Productvariantid), FIELD(Productaddondescription),
                  FIELD(Discountid), FIELD(Discountname), FIELD(Discountcode), FIELD(Discountterms),
                  FIELD(Discountpercentage), FIELD(Discountamount), FIELD(Landingamount),
                  FIELD(Taxpercentage), FIELD(Taxamount), FIELD(Productsumprice), FIELD(Itemstatus),
                  FIELD(Delivered), FIELD(Orderamount, "", platform::never | platform::readonly, "-"),
                  FIELD(Productimage, "productimage", platform::readonly, "-"))
};

// The order header as parsed from request bodies, stored in orders and returned.
struct Orders {
  int64_t Orderheaderid = 0;
  int64_t Tenantid = 0;
  int64_t Locationid = 0;
  int64_t Applocationid = 0;
  int64_t Moduleid = 0;
  int64_t Partnerid = 0;
  int64_t Configid = 0;
  int64_t Categoryid = 0;
  int64_t Subcategoryid = 0;
  std::string Orderid;
  // With omitempty the key is left out of the JSON when the date is empty, so clients must handle
  // a missing "orderdate" as well as a filled one. The other header fields do not carry this mark.
  std::string Orderdate;
  std::string Deliverytime;
  std::string Deliverytype;
  std::string Orderstatus;
  // Each status has its own time as text, so an order can hold several at once as it advances.
  // Ready has no counterpart in Updateorderstatus, so the delivery flow cannot write that one
  // through its record.
  std::string Pending;
  std::string Processing;
  std::string Ready;
  std::string Delivered;
  std::string Cancelled;
  int64_t Customerid = 0;
  std::string Pickupaddress;
  // Deliveries holds its coordinates as std::string and calls the pickup longitude Pickuplon, not
  // Pickuplong. Code that turns an order into a delivery therefore crosses both a type and a name
  // here.
  FlexibleString Pickuplat;
  FlexibleString Pickuplong;
  std::string Pickupcustomer;
  std::string Pickupcontactno;
  // Bound to the key "pickupsuburb", which is also the key OrderInfo uses for its Pickupsuburb. A
  // body that sends "pickuplocation" does not fill this member.
  std::string Pickuplocation;
  std::string Pickupcity;
  // Despite its name, this travels as "deliverycustomerid", so it stands for the receiving
  // customer and not for a row of `deliveries`. OrderInfo keeps the two ids in separate members;
  // do not use this one to look up a delivery.
  int64_t Deliveryid = 0;
  std::string Deliverycustomer;
  std::string Deliverycontactno;
  std::string Deliveryaddress;
  // Unlike Pickuplocation, this keeps its own name as the key, so the pickup and delivery sides
  // are not symmetrical in JSON. OrderInfo returns a Deliverysuburb in its place.
  std::string Deliverylocation;
  std::string Deliverycity;
  int64_t Deliverylocationid = 0;
  FlexibleString Deliverylat;
  FlexibleString Deliverylong;
  int64_t Promotionid = 0;
  std::string Promoname;
  std::string Promoterms;
  // Promovalue is a whole number and Promoamount a float, so 12.5 fits the second but not the
  // first.
  int64_t Promovalue = 0;
  float Promoamount = 0;
  float Orderamount = 0;
  float Taxamount = 0;
  float Ordercharges = 0;
  float Ordervalue = 0;
  int64_t Itemcount = 0;
  int64_t Paymenttype = 0;
  int64_t Paymentstatus = 0;
  // Singular here, but Deliverycharges in Deliveries, so the JSON keys differ by one letter and a
  // copy by equal names would miss it.
  float Deliverycharge = 0;
  std::string Ordernotes;
  FlexibleString Kms;
  std::string Remarks;
  int64_t Tenantuserid = 0;
  int64_t Partneruserid = 0;
  int64_t Smsdelivery = 0;
  // The optional separates "no list" from "an empty list". Test it before use, since dereferencing
  // an empty optional is undefined behaviour, and then allow for a list of size zero.
  std::optional<std::vector<OrderDetail>> Items;

  // Three entries depart from the plain pattern: Orderdate is omitted when empty, and
  // Pickuplocation and Deliveryid have keys that do not match their names. Keep these when
  // editing, because clients depend on the keys and not on the member names.
  PLATFORM_RECORD(Orders, "orders", FIELD(Orderheaderid, platform::key), FIELD(Tenantid), FIELD(Locationid),
                  FIELD(Applocationid), FIELD(Moduleid), FIELD(Partnerid), FIELD(Configid), FIELD(Categoryid),
                  FIELD(Subcategoryid), FIELD(Orderid), FIELD(Orderdate, platform::omitempty),
                  FIELD(Deliverytime), FIELD(Deliverytype), FIELD(Orderstatus), FIELD(Pending),
                  FIELD(Processing), FIELD(Ready), FIELD(Delivered), FIELD(Cancelled), FIELD(Customerid),
                  FIELD(Pickupaddress), FIELD(Pickuplat), FIELD(Pickuplong), FIELD(Pickupcustomer),
                  FIELD(Pickupcontactno), FIELD(Pickuplocation, "pickupsuburb"), FIELD(Pickupcity),
                  FIELD(Deliveryid, "deliverycustomerid"), FIELD(Deliverycustomer), FIELD(Deliverycontactno),
                  FIELD(Deliveryaddress), FIELD(Deliverylocation), FIELD(Deliverycity),
                  FIELD(Deliverylocationid), FIELD(Deliverylat), FIELD(Deliverylong), FIELD(Promotionid),
                  FIELD(Promoname), FIELD(Promoterms), FIELD(Promovalue), FIELD(Promoamount),
                  FIELD(Orderamount), FIELD(Taxamount), FIELD(Ordercharges), FIELD(Ordervalue),
                  FIELD(Itemcount), FIELD(Paymenttype), FIELD(Paymentstatus), FIELD(Deliverycharge),
                  FIELD(Ordernotes), FIELD(Kms), FIELD(Remarks), FIELD(Tenantuserid), FIELD(Partneruserid),
                  FIELD(Smsdelivery), FIELD(Items))
};

// An item as read for display: the item row, the product's image and the order's totals.
struct OrderDetails {
  int64_t Orderdetailid = 0;
  int64_t Orderheaderid = 0;
  int64_t Tenantid = 0;
  int64_t Locationid = 0;
  int64_t Productid = 0;
  std::string Productname;
  std::string Productdescription;
  double Supplyqty = 0;
  double Balanceqty = 0;
  double Orderqty = 0;
  double Price = 0;
  int64_t Unitid = 0;
  std::string Unitname;
  int64_t Productaddonid = 0;
  int64_t Addontypeid = 0;
  int64_t Productmapid = 0;
  int64_t Productvariantid = 0;
  std::string Productaddondescription;
  int64_t Discountid = 0;
  std::string Discountname;
  std::string Discountcode;
  std::string Discountterms;
  double Discountpercentage = 0;
  double Discountamount = 0;
  double Landingamount = 0;
  double Taxpercentage = 0;
  double Taxamount = 0;
  // An order total repeated on every item row, next to the item's own Taxamount. Do not add it up
  // over the items: three items of an order with 9 in tax would give 27.
  double Totaltaxamount = 0;
  double Productsumprice = 0;
  std::string Itemstatus;
  std::string Delivered;
  // Also an order total, so the same caution applies. OrderDetail has a member of this name that
  // is never sent; here the value does reach the client.
  double Orderamount = 0;
  std::string Productimage;

  // Orderamount goes out with a capital O, unlike its neighbours, and JSON keys are
  // case-sensitive. Productimage has an ordinary entry here because it is read with the row, while
  // OrderDetail gives it no column.
  PLATFORM_RECORD(OrderDetails, "", FIELD(Orderdetailid), FIELD(Orderheaderid), FIELD(Tenantid),
                  FIELD(Locationid), FIELD(Productid), FIELD(Productname), FIELD(Productdescription),
                  FIELD(Supplyqty), FIELD(Balanceqty), FIELD(Orderqty), FIELD(Price), FIELD(Unitid),
                  FIELD(Unitname), FIELD(Productaddonid), FIELD(Addontypeid), FIELD(Productmapid),
                  FIELD(Productvariantid), FIELD(Productaddondescription), FIELD(Discountid),
                  FIELD(Discountname), FIELD(Discountcode), FIELD(Discountterms), FIELD(Discountpercentage),
                  FIELD(Discountamount), FIELD(Landingamount), FIELD(Taxpercentage), FIELD(Taxamount),
                  FIELD(Totaltaxamount), FIELD(Productsumprice), FIELD(Itemstatus), FIELD(Delivered),
                  FIELD(Orderamount, "Orderamount"), FIELD(Productimage))
};

// The second body shape of order creation: the order nested under "orders".
struct OrderWrapper {
  // The type is qualified because the member has the same name: inside the struct, plain Orders
  // would mean the member once it is declared, and C++ does not allow a name to change meaning
  // within a class.
  app::Orders Orders;

  PLATFORM_RECORD(OrderWrapper, "", FIELD(Orders))
};

// A tenant's numbering row. Numbering also uses the columns subprefix and orderseqno, which
// the record does not carry.
struct Ordersequences {
  int64_t Sequenceid = 0;
  // Not part of the key, which is Sequenceid alone, so nothing in this record limits a tenant to
  // one row.
  int64_t Tenantid = 0;
  std::string Orderprefix;
  std::string Customerprefix;
  std::string Appointmentprefix;
  std::string Receiptprefix;
  std::string Paymentprefix;

  PLATFORM_RECORD(Ordersequences, "ordersequences", FIELD(Sequenceid, platform::key), FIELD(Tenantid),
                  FIELD(Orderprefix, platform::dbdefault), FIELD(Customerprefix, platform::dbdefault),
                  FIELD(Appointmentprefix, platform::dbdefault), FIELD(Receiptprefix, platform::dbdefault),
                  FIELD(Paymentprefix, platform::dbdefault))
};

// The status and one status time that the delivery flow writes into an order (its non-zero
// fields; the id only selects the row).
struct Updateorderstatus {
  // Marked readonly and not key, so the mapping never writes it and does not treat it as the row's
  // key. The caller has to name the row in its own condition.
  int64_t Orderheaderid = 0;
  std::string Orderstatus;
  // Only the time that belongs to the new status should be filled. The empty ones are skipped, so
  // moving an order to Delivered leaves its earlier Pending and Processing times in place.
  std::string Pending;
  std::string Processing;
  std::string Cancelled;
  std::string Delivered;

  // Clearing a time is not possible through this record, since an empty value means "leave as is".
  // A further status time, such as Ready, would need both a member and an entry here.
  PLATFORM_RECORD(Updateorderstatus, "orders", FIELD(Orderheaderid, "Orderheaderid", platform::readonly),
                  FIELD(Orderstatus, "Orderstatus"), FIELD(Pending), FIELD(Processing), FIELD(Cancelled),
                  FIELD(Delivered))
};

// One order as the listings show it. The delivery and rider fields stay empty here; the
// delivery listings fill their own.
struct OrderInfo {
  int64_t Orderheaderid = 0;
  int64_t Applocationid = 0;
  std::string Applocation;
  int64_t Tenantid = 0;
  int64_t Partnerid = 0;
  int64_t Locationid = 0;
  int64_t Categoryid = 0;
  int64_t Subcategoryid = 0;
  int64_t Moduleid = 0;
  int64_t Configid = 0;
  std::string Orderid;
  std::string Orderdate;
  std::string Deliverydate;
  std::string Orderstatus;
  // One of the delivery fields that stay empty in these listings. Orderstatus above is the order's
  // own state, so an empty value here says nothing about whether a delivery exists.
  std::string Deliverystatus;
  double Deliveryamt = 0;
  int64_t Itemcount = 0;
  std::string Ordernotes;
  FlexibleString Kms;
  FlexibleString Actualkms;
  // Sent as "Pending" with a capital P, while Processing, Ready, Cancelled and Delivered use
  // lower-case keys. Orders sends the same time as "pending", so a client reading both shapes
  // needs both spellings.
  std::string Pending;
  std::string Processing;
  std::string Ready;
  std::string Cancelled;
  std::string Delivered;
  std::string Assigntime;
  std::string Starttime;
  std::string Arrivaltime;
  std::string Pickuptime;
  std::string Deliverytime;
  std::string Canceltime;
  float Deliverycharge = 0;
  float Orderamount = 0;
  int64_t Customerid = 0;
  std::string Pickupcustomer;
  std::string Pickupcontactno;
  int64_t Pickuplocationid = 0;
  std::string Pickupaddress;
  std::string Pickupsuburb;
  std::string Pickupcity;
  FlexibleString Pickuplat;
  FlexibleString Pickuplong;
  // Here the delivery's id and the receiving customer's id are separate, and "deliverycustomerid"
  // comes from the next member. In Orders that same key is bound to the member called Deliveryid.
  int64_t Deliveryid = 0;
  int64_t Deliverycustomerid = 0;
  std::string Deliverycustomer;
  std::string Deliverycontactno;
  int64_t Deliverylocationid = 0;
  std::string Deliveryaddress;
  std::string Deliverysuburb;
  FlexibleString Droplat;
  FlexibleString Droplon;
  FlexibleString Deliverylat;
  FlexibleString Deliverylong;
  std::string Deliverytype;
  int64_t Paymenttype = 0;
  std::string Tenantname;
  std::string Tenanttoken;
  std::string Tenantsuburb;
  std::string Tenantcity;
  std::string Tenantcontactno;
  std::string Tenantpostcode;
  std::string Locationname;
  std::string Locationsuburb;
  std::string Locationcity;
  std::string Locationcontactno;
  // The rider fields are named differently from Deliveryinfo, which has Ridername, Ridercontact
  // and Userfcmtoken for name, contact and token. The two listings cannot share one client parser
  // for them.
  std::string Rider;
  std::string Ridercontactno;
  FlexibleString Riderkms;
  int64_t Smsdelivery = 0;
  std::string Customertoken;
  std::string Ridertoken;

  // Member names decide the keys here except for Pending, so renaming a member changes what
  // clients receive.
  PLATFORM_RECORD(OrderInfo, "", FIELD(Orderheaderid), FIELD(Applocationid), FIELD(Applocation),
                  FIELD(Tenantid), FIELD(Partnerid), FIELD(Locationid), FIELD(Categoryid),
                  FIELD(Subcategoryid), FIELD(Moduleid), FIELD(Configid), FIELD(Orderid), FIELD(Orderdate),
                  FIELD(Deliverydate), FIELD(Orderstatus), FIELD(Deliverystatus), FIELD(Deliveryamt),
                  FIELD(Itemcount), FIELD(Ordernotes), FIELD(Kms), FIELD(Actualkms),
                  FIELD(Pending, "Pending"), FIELD(Processing), FIELD(Ready), FIELD(Cancelled),
                  FIELD(Delivered), FIELD(Assigntime), FIELD(Starttime), FIELD(Arrivaltime),
                  FIELD(Pickuptime), FIELD(Deliverytime), FIELD(Canceltime), FIELD(Deliverycharge),
                  FIELD(Orderamount), FIELD(Customerid), FIELD(Pickupcustomer), FIELD(Pickupcontactno),
                  FIELD(Pickuplocationid), FIELD(Pickupaddress), FIELD(Pickupsuburb), FIELD(Pickupcity),
                  FIELD(Pickuplat), FIELD(Pickuplong), FIELD(Deliveryid), FIELD(Deliverycustomerid),
                  FIELD(Deliverycustomer), FIELD(Deliverycontactno), FIELD(Deliverylocationid),
                  FIELD(Deliveryaddress), FIELD(Deliverysuburb), FIELD(Droplat), FIELD(Droplon),
                  FIELD(Deliverylat), FIELD(Deliverylong), FIELD(Deliverytype), FIELD(Paymenttype),
                  FIELD(Tenantname), FIELD(Tenanttoken), FIELD(Tenantsuburb), FIELD(Tenantcity),
                  FIELD(Tenantcontactno), FIELD(Tenantpostcode), FIELD(Locationname), FIELD(Locationsuburb),
                  FIELD(Locationcity), FIELD(Locationcontactno), FIELD(Rider), FIELD(Ridercontactno),
                  FIELD(Riderkms), FIELD(Smsdelivery), FIELD(Customertoken), FIELD(Ridertoken))
};

// One order of a customer's history, with its items.
struct CustomerOrder {
  int64_t Orderheaderid = 0;
  int64_t Applocationid = 0;
  int64_t Tenantid = 0;
  int64_t Locationid = 0;
  int64_t Partnerid = 0;
  int64_t Configid = 0;
  int64_t Categoryid = 0;
  int64_t Subcategoryid = 0;
  int64_t Moduleid = 0;
  std::string Orderid;
  std::string Orderstatus;
  std::string Orderdate;
  std::string Ordernotes;
  int64_t Itemcount = 0;
  std::string Deliverytime;
  std::string Pending;
  std::string Processing;
  std::string Ready;
  std::string Delivered;
  std::string Cancelled;
  float Deliverycharge = 0;
  FlexibleString Kms;
  int64_t Smsdelivery = 0;
  std::string Tenantname;
  std::string Tenanttoken;
  std::string Tenantcontactno;
  std::string Tenantpostcode;
  std::string Tenantsuburb;
  std::string Tenantcity;
  std::string Registrationno;
  std::string Locationname;
  std::string Locationcontactno;
  std::string Locationpostcode;
  std::string Locationsuburb;
  std::string Locationcity;
  std::string Applocation;
  std::string Deliverystatus;
  // Filled from the column delivery_user_id but sent as "deliveryid". The query must give its
  // result that column name, and clients must not take the value for the Deliveryid that OrderInfo
  // sends under the same key.
  int64_t DeliveryUserID = 0;
  std::string Assigntime;
  std::string Starttime;
  std::string Arrivaltime;
  std::string Pickuptime;
  // Kept apart from Deliverytime above, which comes under the name Orders uses for its own time.
  // Under one name the two values would collide in both the row and the JSON.
  std::string Finaldeliverytime;
  std::string Canceltime;
  FlexibleString Riderkms;
  FlexibleString Droplat;
  FlexibleString Droplon;
  std::string Rider;
  // These totals are double, while Orders keeps Orderamount and Taxamount as float. Widening does
  // not restore lost digits: an amount that passed through the header as 123456.78 reads
  // 123456.78125.
  double Orderamount = 0;
  double Taxamount = 0;
  double Totaltaxamount = 0;
  // Mapped to the column riderkms but marked never, so it stays inside the program. Clients see
  // the Riderkms member instead.
  FlexibleString Riderkms_v2;
  // Qualified for the same reason as in OrderWrapper: the member shares its type's name. The list
  // may be absent as well as empty, so check the optional before reading items.
  std::optional<std::vector<app::OrderDetails>> OrderDetails;

  // The longer entries give key, flags and column in that order; a 0 fills the flags position when
  // only the column needs naming, as for DeliveryUserID. Swapping key and column there would
  // change both the query result it expects and the JSON it produces.
  PLATFORM_RECORD(CustomerOrder, "", FIELD(Orderheaderid), FIELD(Applocationid), FIELD(Tenantid),
                  FIELD(Locationid), FIELD(Partnerid), FIELD(Configid), FIELD(Categoryid),
                  FIELD(Subcategoryid), FIELD(Moduleid), FIELD(Orderid), FIELD(Orderstatus),
                  FIELD(Orderdate, platform::omitempty), FIELD(Ordernotes), FIELD(Itemcount),
                  FIELD(Deliverytime), FIELD(Pending), FIELD(Processing), FIELD(Ready), FIELD(Delivered),
                  FIELD(Cancelled), FIELD(Deliverycharge), FIELD(Kms), FIELD(Smsdelivery), FIELD(Tenantname),
                  FIELD(Tenanttoken), FIELD(Tenantcontactno), FIELD(Tenantpostcode), FIELD(Tenantsuburb),
                  FIELD(Tenantcity), FIELD(Registrationno), FIELD(Locationname), FIELD(Locationcontactno),
                  FIELD(Locationpostcode), FIELD(Locationsuburb), FIELD(Locationcity), FIELD(Applocation),
                  FIELD(Deliverystatus), FIELD(DeliveryUserID, "deliveryid", 0, "delivery_user_id"),
                  FIELD(Assigntime), FIELD(Starttime), FIELD(Arrivaltime), FIELD(Pickuptime),
                  FIELD(Finaldeliverytime), FIELD(Canceltime), FIELD(Riderkms), FIELD(Droplat),
                  FIELD(Droplon), FIELD(Rider), FIELD(Orderamount), FIELD(Taxamount), FIELD(Totaltaxamount),
                  FIELD(Riderkms_v2, "", platform::never, "riderkms"), FIELD(OrderDetails))
};

}  // namespace app
