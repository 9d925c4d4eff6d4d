#pragma once
// Orders: the order header and its items as clients send and receive them, the numbering row,
// and the read-only shapes of the listings and the customer's order history.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "models/shared.hpp"
#include "platform/record.hpp"

namespace app {

// One order item, as received in `items`, stored in orderdetails and returned.
struct OrderDetail {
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
  double Productsumprice = 0;
  std::string Itemstatus;
  std::string Delivered;
  double Orderamount = 0;    // never read from a body, never sent, never stored
  std::string Productimage;  // carried in JSON only; the item row has no image

  PLATFORM_RECORD(OrderDetail, "orderdetails", FIELD(Orderdetailid, "orderdetailid", platform::key),
                  FIELD(Orderheaderid, "orderheaderid"), FIELD(Tenantid, "tenantid"),
                  FIELD(Locationid, "locationid"), FIELD(Productid, "productid"),
                  FIELD(Productname, "productname"), FIELD(Productdescription, "productdescription"),
                  FIELD(Supplyqty, "supplyqty"), FIELD(Balanceqty, "balanceqty"), FIELD(Orderqty, "orderqty"),
                  FIELD(Price, "price"), FIELD(Unitid, "unitid"), FIELD(Unitname, "unitname"),
                  FIELD(Productaddonid, "productaddonid"), FIELD(Addontypeid, "addontypeid"),
                  FIELD(Productmapid, "productmapid"), FIELD(Productvariantid, "productvariantid"),
                  FIELD(Productaddondescription, "productaddondescription"), FIELD(Discountid, "discountid"),
                  FIELD(Discountname, "discountname"), FIELD(Discountcode, "discountcode"),
                  FIELD(Discountterms, "discountterms"), FIELD(Discountpercentage, "discountpercentage"),
                  FIELD(Discountamount, "discountamount"), FIELD(Landingamount, "landingamount"),
                  FIELD(Taxpercentage, "taxpercentage"), FIELD(Taxamount, "taxamount"),
                  FIELD(Productsumprice, "productsumprice"), FIELD(Itemstatus, "itemstatus"),
                  FIELD(Delivered, "delivered"),
                  FIELD(Orderamount, "", platform::never | platform::readonly, "-"),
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
  std::string Orderdate;
  std::string Deliverytime;
  std::string Deliverytype;
  std::string Orderstatus;
  std::string Pending;
  std::string Processing;
  std::string Ready;
  std::string Delivered;
  std::string Cancelled;
  int64_t Customerid = 0;
  std::string Pickupaddress;
  FlexibleString Pickuplat;
  FlexibleString Pickuplong;
  std::string Pickupcustomer;
  std::string Pickupcontactno;
  std::string Pickuplocation;
  std::string Pickupcity;
  int64_t Deliveryid = 0;
  std::string Deliverycustomer;
  std::string Deliverycontactno;
  std::string Deliveryaddress;
  std::string Deliverylocation;
  std::string Deliverycity;
  int64_t Deliverylocationid = 0;
  FlexibleString Deliverylat;
  FlexibleString Deliverylong;
  int64_t Promotionid = 0;
  std::string Promoname;
  std::string Promoterms;
  int64_t Promovalue = 0;
  float Promoamount = 0;
  float Orderamount = 0;
  float Taxamount = 0;
  float Ordercharges = 0;
  float Ordervalue = 0;
  int64_t Itemcount = 0;
  int64_t Paymenttype = 0;
  int64_t Paymentstatus = 0;
  float Deliverycharge = 0;
  std::string Ordernotes;
  FlexibleString Kms;
  std::string Remarks;
  int64_t Tenantuserid = 0;
  int64_t Partneruserid = 0;
  int64_t Smsdelivery = 0;
  std::optional<std::vector<OrderDetail>> Items;

  PLATFORM_RECORD(
      Orders, "orders", FIELD(Orderheaderid, "orderheaderid", platform::key), FIELD(Tenantid, "tenantid"),
      FIELD(Locationid, "locationid"), FIELD(Applocationid, "applocationid"), FIELD(Moduleid, "moduleid"),
      FIELD(Partnerid, "partnerid"), FIELD(Configid, "configid"), FIELD(Categoryid, "categoryid"),
      FIELD(Subcategoryid, "subcategoryid"), FIELD(Orderid, "orderid"),
      FIELD(Orderdate, "orderdate", platform::omitempty), FIELD(Deliverytime, "deliverytime"),
      FIELD(Deliverytype, "deliverytype"), FIELD(Orderstatus, "orderstatus"), FIELD(Pending, "pending"),
      FIELD(Processing, "processing"), FIELD(Ready, "ready"), FIELD(Delivered, "delivered"),
      FIELD(Cancelled, "cancelled"), FIELD(Customerid, "customerid"), FIELD(Pickupaddress, "pickupaddress"),
      FIELD(Pickuplat, "pickuplat"), FIELD(Pickuplong, "pickuplong"), FIELD(Pickupcustomer, "pickupcustomer"),
      FIELD(Pickupcontactno, "pickupcontactno"), FIELD(Pickuplocation, "pickupsuburb"),
      FIELD(Pickupcity, "pickupcity"), FIELD(Deliveryid, "deliverycustomerid"),
      FIELD(Deliverycustomer, "deliverycustomer"), FIELD(Deliverycontactno, "deliverycontactno"),
      FIELD(Deliveryaddress, "deliveryaddress"), FIELD(Deliverylocation, "deliverylocation"),
      FIELD(Deliverycity, "deliverycity"), FIELD(Deliverylocationid, "deliverylocationid"),
      FIELD(Deliverylat, "deliverylat"), FIELD(Deliverylong, "deliverylong"),
      FIELD(Promotionid, "promotionid"), FIELD(Promoname, "promoname"), FIELD(Promoterms, "promoterms"),
      FIELD(Promovalue, "promovalue"), FIELD(Promoamount, "promoamount"), FIELD(Orderamount, "orderamount"),
      FIELD(Taxamount, "taxamount"), FIELD(Ordercharges, "ordercharges"), FIELD(Ordervalue, "ordervalue"),
      FIELD(Itemcount, "itemcount"), FIELD(Paymenttype, "paymenttype"), FIELD(Paymentstatus, "paymentstatus"),
      FIELD(Deliverycharge, "deliverycharge"), FIELD(Ordernotes, "ordernotes"), FIELD(Kms, "kms"),
      FIELD(Remarks, "remarks"), FIELD(Tenantuserid, "tenantuserid"), FIELD(Partneruserid, "partneruserid"),
      FIELD(Smsdelivery, "smsdelivery"), FIELD(Items, "items"))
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
  double Totaltaxamount = 0;
  double Productsumprice = 0;
  std::string Itemstatus;
  std::string Delivered;
  double Orderamount = 0;
  std::string Productimage;

  PLATFORM_RECORD(OrderDetails, "", FIELD(Orderdetailid, "orderdetailid"),
                  FIELD(Orderheaderid, "orderheaderid"), FIELD(Tenantid, "tenantid"),
                  FIELD(Locationid, "locationid"), FIELD(Productid, "productid"),
                  FIELD(Productname, "productname"), FIELD(Productdescription, "productdescription"),
                  FIELD(Supplyqty, "supplyqty"), FIELD(Balanceqty, "balanceqty"), FIELD(Orderqty, "orderqty"),
                  FIELD(Price, "price"), FIELD(Unitid, "unitid"), FIELD(Unitname, "unitname"),
                  FIELD(Productaddonid, "productaddonid"), FIELD(Addontypeid, "addontypeid"),
                  FIELD(Productmapid, "productmapid"), FIELD(Productvariantid, "productvariantid"),
                  FIELD(Productaddondescription, "productaddondescription"), FIELD(Discountid, "discountid"),
                  FIELD(Discountname, "discountname"), FIELD(Discountcode, "discountcode"),
                  FIELD(Discountterms, "discountterms"), FIELD(Discountpercentage, "discountpercentage"),
                  FIELD(Discountamount, "discountamount"), FIELD(Landingamount, "landingamount"),
                  FIELD(Taxpercentage, "taxpercentage"), FIELD(Taxamount, "taxamount"),
                  FIELD(Totaltaxamount, "totaltaxamount"), FIELD(Productsumprice, "productsumprice"),
                  FIELD(Itemstatus, "itemstatus"), FIELD(Delivered, "delivered"),
                  FIELD(Orderamount, "Orderamount"), FIELD(Productimage, "productimage"))
};

// The second body shape of order creation: the order nested under "orders".
struct OrderWrapper {
  app::Orders Orders;

  PLATFORM_RECORD(OrderWrapper, "", FIELD(Orders, "orders"))
};

// A tenant's numbering row. Numbering also uses the columns subprefix and orderseqno, which
// the record does not carry.
struct Ordersequences {
  int64_t Sequenceid = 0;
  int64_t Tenantid = 0;
  std::string Orderprefix;
  std::string Customerprefix;
  std::string Appointmentprefix;
  std::string Receiptprefix;
  std::string Paymentprefix;

  PLATFORM_RECORD(Ordersequences, "ordersequences", FIELD(Sequenceid, "sequenceid", platform::key),
                  FIELD(Tenantid, "tenantid"), FIELD(Orderprefix, "orderprefix", platform::dbdefault),
                  FIELD(Customerprefix, "customerprefix", platform::dbdefault),
                  FIELD(Appointmentprefix, "appointmentprefix", platform::dbdefault),
                  FIELD(Receiptprefix, "receiptprefix", platform::dbdefault),
                  FIELD(Paymentprefix, "paymentprefix", platform::dbdefault))
};

// The next order number as the numbering query builds it.
struct SeqResult {
  std::string Orderseqno;

  PLATFORM_RECORD(SeqResult, "", FIELD(Orderseqno, "orderseqno"))
};

// The status and one status time that the delivery flow writes into an order (its non-zero
// fields; the id only selects the row).
struct Updateorderstatus {
  int64_t Orderheaderid = 0;
  std::string Orderstatus;
  std::string Pending;
  std::string Processing;
  std::string Cancelled;
  std::string Delivered;

  PLATFORM_RECORD(Updateorderstatus, "orders", FIELD(Orderheaderid, "Orderheaderid", platform::readonly),
                  FIELD(Orderstatus, "Orderstatus"), FIELD(Pending, "pending"),
                  FIELD(Processing, "processing"), FIELD(Cancelled, "cancelled"),
                  FIELD(Delivered, "delivered"))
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
  std::string Deliverystatus;
  double Deliveryamt = 0;
  int64_t Itemcount = 0;
  std::string Ordernotes;
  FlexibleString Kms;
  FlexibleString Actualkms;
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
  std::string Rider;
  std::string Ridercontactno;
  FlexibleString Riderkms;
  int64_t Smsdelivery = 0;
  std::string Customertoken;
  std::string Ridertoken;

  PLATFORM_RECORD(
      OrderInfo, "", FIELD(Orderheaderid, "orderheaderid"), FIELD(Applocationid, "applocationid"),
      FIELD(Applocation, "applocation"), FIELD(Tenantid, "tenantid"), FIELD(Partnerid, "partnerid"),
      FIELD(Locationid, "locationid"), FIELD(Categoryid, "categoryid"), FIELD(Subcategoryid, "subcategoryid"),
      FIELD(Moduleid, "moduleid"), FIELD(Configid, "configid"), FIELD(Orderid, "orderid"),
      FIELD(Orderdate, "orderdate"), FIELD(Deliverydate, "deliverydate"), FIELD(Orderstatus, "orderstatus"),
      FIELD(Deliverystatus, "deliverystatus"), FIELD(Deliveryamt, "deliveryamt"),
      FIELD(Itemcount, "itemcount"), FIELD(Ordernotes, "ordernotes"), FIELD(Kms, "kms"),
      FIELD(Actualkms, "actualkms"), FIELD(Pending, "Pending"), FIELD(Processing, "processing"),
      FIELD(Ready, "ready"), FIELD(Cancelled, "cancelled"), FIELD(Delivered, "delivered"),
      FIELD(Assigntime, "assigntime"), FIELD(Starttime, "starttime"), FIELD(Arrivaltime, "arrivaltime"),
      FIELD(Pickuptime, "pickuptime"), FIELD(Deliverytime, "deliverytime"), FIELD(Canceltime, "canceltime"),
      FIELD(Deliverycharge, "deliverycharge"), FIELD(Orderamount, "orderamount"),
      FIELD(Customerid, "customerid"), FIELD(Pickupcustomer, "pickupcustomer"),
      FIELD(Pickupcontactno, "pickupcontactno"), FIELD(Pickuplocationid, "pickuplocationid"),
      FIELD(Pickupaddress, "pickupaddress"), FIELD(Pickupsuburb, "pickupsuburb"),
      FIELD(Pickupcity, "pickupcity"), FIELD(Pickuplat, "pickuplat"), FIELD(Pickuplong, "pickuplong"),
      FIELD(Deliveryid, "deliveryid"), FIELD(Deliverycustomerid, "deliverycustomerid"),
      FIELD(Deliverycustomer, "deliverycustomer"), FIELD(Deliverycontactno, "deliverycontactno"),
      FIELD(Deliverylocationid, "deliverylocationid"), FIELD(Deliveryaddress, "deliveryaddress"),
      FIELD(Deliverysuburb, "deliverysuburb"), FIELD(Droplat, "droplat"), FIELD(Droplon, "droplon"),
      FIELD(Deliverylat, "deliverylat"), FIELD(Deliverylong, "deliverylong"),
      FIELD(Deliverytype, "deliverytype"), FIELD(Paymenttype, "paymenttype"), FIELD(Tenantname, "tenantname"),
      FIELD(Tenanttoken, "tenanttoken"), FIELD(Tenantsuburb, "tenantsuburb"), FIELD(Tenantcity, "tenantcity"),
      FIELD(Tenantcontactno, "tenantcontactno"), FIELD(Tenantpostcode, "tenantpostcode"),
      FIELD(Locationname, "locationname"), FIELD(Locationsuburb, "locationsuburb"),
      FIELD(Locationcity, "locationcity"), FIELD(Locationcontactno, "locationcontactno"),
      FIELD(Rider, "rider"), FIELD(Ridercontactno, "ridercontactno"), FIELD(Riderkms, "riderkms"),
      FIELD(Smsdelivery, "smsdelivery"), FIELD(Customertoken, "customertoken"),
      FIELD(Ridertoken, "ridertoken"))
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
  int64_t DeliveryUserID = 0;
  std::string Assigntime;
  std::string Starttime;
  std::string Arrivaltime;
  std::string Pickuptime;
  std::string Finaldeliverytime;
  std::string Canceltime;
  FlexibleString Riderkms;
  FlexibleString Droplat;
  FlexibleString Droplon;
  std::string Rider;
  double Orderamount = 0;
  double Taxamount = 0;
  double Totaltaxamount = 0;
  FlexibleString Riderkms_v2;
  std::optional<std::vector<app::OrderDetails>> OrderDetails;

  PLATFORM_RECORD(CustomerOrder, "", FIELD(Orderheaderid, "orderheaderid"),
                  FIELD(Applocationid, "applocationid"), FIELD(Tenantid, "tenantid"),
                  FIELD(Locationid, "locationid"), FIELD(Partnerid, "partnerid"), FIELD(Configid, "configid"),
                  FIELD(Categoryid, "categoryid"), FIELD(Subcategoryid, "subcategoryid"),
                  FIELD(Moduleid, "moduleid"), FIELD(Orderid, "orderid"), FIELD(Orderstatus, "orderstatus"),
                  FIELD(Orderdate, "orderdate", platform::omitempty), FIELD(Ordernotes, "ordernotes"),
                  FIELD(Itemcount, "itemcount"), FIELD(Deliverytime, "deliverytime"),
                  FIELD(Pending, "pending"), FIELD(Processing, "processing"), FIELD(Ready, "ready"),
                  FIELD(Delivered, "delivered"), FIELD(Cancelled, "cancelled"),
                  FIELD(Deliverycharge, "deliverycharge"), FIELD(Kms, "kms"),
                  FIELD(Smsdelivery, "smsdelivery"), FIELD(Tenantname, "tenantname"),
                  FIELD(Tenanttoken, "tenanttoken"), FIELD(Tenantcontactno, "tenantcontactno"),
                  FIELD(Tenantpostcode, "tenantpostcode"), FIELD(Tenantsuburb, "tenantsuburb"),
                  FIELD(Tenantcity, "tenantcity"), FIELD(Registrationno, "registrationno"),
                  FIELD(Locationname, "locationname"), FIELD(Locationcontactno, "locationcontactno"),
                  FIELD(Locationpostcode, "locationpostcode"), FIELD(Locationsuburb, "locationsuburb"),
                  FIELD(Locationcity, "locationcity"), FIELD(Applocation, "applocation"),
                  FIELD(Deliverystatus, "deliverystatus"), FIELD(DeliveryUserID, "deliveryid"),
                  FIELD(Assigntime, "assigntime"), FIELD(Starttime, "starttime"),
                  FIELD(Arrivaltime, "arrivaltime"), FIELD(Pickuptime, "pickuptime"),
                  FIELD(Finaldeliverytime, "finaldeliverytime"), FIELD(Canceltime, "canceltime"),
                  FIELD(Riderkms, "riderkms"), FIELD(Droplat, "droplat"), FIELD(Droplon, "droplon"),
                  FIELD(Rider, "rider"), FIELD(Orderamount, "orderamount"), FIELD(Taxamount, "taxamount"),
                  FIELD(Totaltaxamount, "totaltaxamount"),
                  FIELD(Riderkms_v2, "", platform::never, "riderkms"), FIELD(OrderDetails, "orderdetails"))
};

}  // namespace app
