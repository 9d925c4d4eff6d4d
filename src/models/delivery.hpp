#pragma once
// Deliveries: the job of carrying one order from a pickup party to a drop party, its queue row,
// the status update a rider or the console sends, and the row every listing returns.
#include <cstdint>
#include <string>

#include "platform/record.hpp"

namespace app {

// A delivery as sent to the creation endpoint and stored in `deliveries`. Amounts and distances
// come from the caller and are stored unchanged.
struct Deliveries {
  int64_t Deliveryid = 0;
  int64_t Orderheaderid = 0;
  int64_t Applocationid = 0;
  int64_t Configid = 0;
  int64_t Partnerid = 0;
  int64_t Tenantid = 0;
  int64_t Moduleid = 0;
  int64_t Locationid = 0;
  int64_t Categoryid = 0;
  int64_t Userid = 0;
  int64_t Subcategoryid = 0;
  std::string Orderid;
  std::string Deliverydate;
  std::string Orderstatus;
  std::string Assigntime;
  std::string Starttime;
  std::string Arrivaltime;
  std::string Pickuptime;
  std::string Deliverytime;
  std::string Canceltime;
  int64_t Itemcount = 0;
  float Orderamount = 0;
  int64_t Customerid = 0;
  std::string Pickupcustomer;
  std::string Pickupcontactno;
  int64_t Pickuplocationid = 0;
  std::string Pickupaddress;
  std::string Pickuplocation;
  std::string Pickuplat;
  std::string Pickuplon;
  int64_t Deliverycustomerid = 0;
  int64_t Deliverylocationid = 0;
  std::string Deliverycustomer;
  std::string Deliverycontactno;
  std::string Deliveryaddress;
  std::string Deliverylocation;
  std::string Droplat;
  std::string Droplon;
  std::string Deliverylat;
  std::string Deliverylong;
  float Deliverycharges = 0;
  float Deliveryamt = 0;
  std::string Deliverytype;
  std::string Notes;
  std::string Ordernotes;
  std::string Riderslat;
  std::string Riderslon;
  float Firstmilekm = 0;
  float Firstmilecharges = 0;
  float Lastmilecharges = 0;
  float Ridercharges = 0;
  std::string Kms;
  std::string Actualkms;
  int64_t Smsdelivery = 0;
  int64_t Paymenttype = 0;

  PLATFORM_RECORD(
      Deliveries, "deliveries", FIELD(Deliveryid, "deliveryid", platform::key),
      FIELD(Orderheaderid, "orderheaderid"), FIELD(Applocationid, "applocationid"),
      FIELD(Configid, "configid"), FIELD(Partnerid, "partnerid"), FIELD(Tenantid, "tenantid"),
      FIELD(Moduleid, "moduleid"), FIELD(Locationid, "locationid"), FIELD(Categoryid, "categoryid"),
      FIELD(Userid, "userid"), FIELD(Subcategoryid, "subcategoryid"), FIELD(Orderid, "orderid"),
      FIELD(Deliverydate, "deliverydate"), FIELD(Orderstatus, "orderstatus"), FIELD(Assigntime, "assigntime"),
      FIELD(Starttime, "starttime"), FIELD(Arrivaltime, "arrivaltime"), FIELD(Pickuptime, "pickuptime"),
      FIELD(Deliverytime, "deliverytime"), FIELD(Canceltime, "canceltime"), FIELD(Itemcount, "itemcount"),
      FIELD(Orderamount, "orderamount"), FIELD(Customerid, "customerid"),
      FIELD(Pickupcustomer, "pickupcustomer"), FIELD(Pickupcontactno, "pickupcontactno"),
      FIELD(Pickuplocationid, "pickuplocationid"), FIELD(Pickupaddress, "Pickupaddress"),
      FIELD(Pickuplocation, "pickuplocation"), FIELD(Pickuplat, "pickuplat"), FIELD(Pickuplon, "pickuplon"),
      FIELD(Deliverycustomerid, "deliverycustomerid"), FIELD(Deliverylocationid, "deliverylocationid"),
      FIELD(Deliverycustomer, "deliverycustomer"), FIELD(Deliverycontactno, "deliverycontactno"),
      FIELD(Deliveryaddress, "deliveryaddress"), FIELD(Deliverylocation, "deliverylocation"),
      FIELD(Droplat, "droplat"), FIELD(Droplon, "droplon"), FIELD(Deliverylat, "deliverylat"),
      FIELD(Deliverylong, "deliverylong"), FIELD(Deliverycharges, "deliverycharges"),
      FIELD(Deliveryamt, "deliveryamt"), FIELD(Deliverytype, "deliverytype"), FIELD(Notes, "notes"),
      FIELD(Ordernotes, "ordernotes"), FIELD(Riderslat, "riderslat"), FIELD(Riderslon, "riderslon"),
      FIELD(Firstmilekm, "firstmilekm"), FIELD(Firstmilecharges, "firstmilecharges"),
      FIELD(Lastmilecharges, "lastmilecharges"), FIELD(Ridercharges, "ridercharges"), FIELD(Kms, "kms"),
      FIELD(Actualkms, "actualkms"), FIELD(Smsdelivery, "smsdelivery"), FIELD(Paymenttype, "paymenttype"))
};

// One row of `deliveryqueues` per created delivery. The creation fills it from the delivery's
// same-named fields; the coordinates and the accept/decline/status flags start empty.
struct Deliveryqueues {
  int64_t Queueid = 0;
  int64_t Tenantid = 0;
  int64_t Locationid = 0;
  int64_t Orderheaderid = 0;
  int64_t Deliveryid = 0;
  int64_t Userid = 0;
  int64_t Partnerid = 0;
  std::string Orderid;
  std::string Latitude;
  std::string Longitude;
  int64_t Accept = 0;
  int64_t Decline = 0;
  int64_t Queuestatus = 0;

  PLATFORM_RECORD(Deliveryqueues, "deliveryqueues", FIELD(Queueid, "queueid", platform::key),
                  FIELD(Tenantid, "tenantid"), FIELD(Locationid, "locationid"),
                  FIELD(Orderheaderid, "orderheaderid"), FIELD(Deliveryid, "deliveryid"),
                  FIELD(Userid, "userid"), FIELD(Partnerid, "partnerid"), FIELD(Orderid, "orderid"),
                  FIELD(Latitude, "latitude"), FIELD(Longitude, "longitude"), FIELD(Accept, "accept"),
                  FIELD(Decline, "decline"), FIELD(Queuestatus, "queuestatus"))
};

// The body of a status update and the columns of `deliveries` it may change: only fields with
// a non-zero value are written. The five address fields never reach `deliveries`; they correct
// the pickup or drop customer location. The pickup longitude arrives under "picklon".
struct UpdateDeliveryStatus {
  int64_t Deliveryid = 0;
  std::string Deliverytype;
  int64_t Pickuplocationid = 0;
  int64_t Deliverylocationid = 0;
  int64_t Orderheaderid = 0;
  int64_t Userid = 0;
  std::string Orderstatus;
  std::string Assigntime;
  std::string Starttime;
  std::string Arrivaltime;
  std::string Pickuptime;
  std::string Deliverytime;
  std::string Canceltime;
  std::string Pickuplat;
  std::string Pickuplon;
  std::string Riderslat;
  std::string Riderslon;
  std::string Deliverylat;
  std::string Deliverylong;
  std::string Address;
  std::string Suburb;
  std::string City;
  std::string State;
  std::string Postcode;
  float Deliveryamt = 0;
  std::string Kms;
  std::string Actualkms;
  std::string Riderkms;
  std::string Kmcal;
  std::string Notes;
  std::string Feedback;
  int64_t Smsdelivery = 0;

  PLATFORM_RECORD(UpdateDeliveryStatus, "deliveries", FIELD(Deliveryid, "deliveryid", platform::key),
                  FIELD(Deliverytype, "deliverytype"), FIELD(Pickuplocationid, "pickuplocationid"),
                  FIELD(Deliverylocationid, "deliverylocationid"), FIELD(Orderheaderid, "orderheaderid"),
                  FIELD(Userid, "userid"), FIELD(Orderstatus, "orderstatus"), FIELD(Assigntime, "assigntime"),
                  FIELD(Starttime, "starttime"), FIELD(Arrivaltime, "arrivaltime"),
                  FIELD(Pickuptime, "pickuptime"), FIELD(Deliverytime, "deliverytime"),
                  FIELD(Canceltime, "canceltime"), FIELD(Pickuplat, "pickuplat"),
                  FIELD(Pickuplon, "picklon", 0, "pickuplon"), FIELD(Riderslat, "riderslat"),
                  FIELD(Riderslon, "riderslon"), FIELD(Deliverylat, "deliverylat"),
                  FIELD(Deliverylong, "deliverylong"), FIELD(Address, "address", platform::readonly),
                  FIELD(Suburb, "suburb", platform::readonly), FIELD(City, "city", platform::readonly),
                  FIELD(State, "state", platform::readonly), FIELD(Postcode, "postcode", platform::readonly),
                  FIELD(Deliveryamt, "deliveryamt"), FIELD(Kms, "kms"), FIELD(Actualkms, "actualkms"),
                  FIELD(Riderkms, "riderkms"), FIELD(Kmcal, "kmcal"), FIELD(Notes, "notes"),
                  FIELD(Feedback, "feedback"), FIELD(Smsdelivery, "smsdelivery"))
};

// One delivery as listed, with the names, contacts and tokens of its tenant, store location,
// service area, rider and receiving customer. Read only.
struct Deliveryinfo {
  int64_t Deliveryid = 0;
  int64_t Orderheaderid = 0;
  int64_t Applocationid = 0;
  std::string Applocation;
  int64_t Configid = 0;
  int64_t Partnerid = 0;
  int64_t Tenantid = 0;
  int64_t Moduleid = 0;
  int64_t Locationid = 0;
  int64_t Categoryid = 0;
  int64_t Userid = 0;
  int64_t Subcategoryid = 0;
  std::string Orderid;
  std::string Deliverydate;
  std::string Orderstatus;
  std::string Assigntime;
  std::string Starttime;
  std::string Arrivaltime;
  std::string Pickuptime;
  std::string Deliverytime;
  std::string Canceltime;
  int64_t Itemcount = 0;
  float Orderamount = 0;
  int64_t Customerid = 0;
  std::string Pickupcustomer;
  std::string Pickupcontactno;
  int64_t Pickuplocationid = 0;
  std::string Pickupaddress;
  std::string Pickuplocation;
  std::string Pickuplat;
  std::string Pickuplon;
  int64_t Deliverycustomerid = 0;
  int64_t Deliverylocationid = 0;
  std::string Deliverycustomer;
  std::string Deliverycontactno;
  std::string Deliveryaddress;
  std::string Deliverylocation;
  std::string Droplat;
  std::string Droplon;
  std::string Deliverylat;
  std::string Deliverylong;
  float Deliverycharges = 0;
  float Deliveryamt = 0;
  std::string Deliverytype;
  std::string Notes;
  std::string Ordernotes;
  std::string Riderslat;
  std::string Riderslon;
  float Firstmilekm = 0;
  float Firstmilecharges = 0;
  float Lastmilecharges = 0;
  float Ridercharges = 0;
  std::string Kms;
  std::string Actualkms;
  std::string Riderkms;
  int64_t Paymenttype = 0;
  std::string Tenantname;
  std::string Tenantcontactno;
  std::string Tenanttoken;
  std::string Tenantsuburb;
  std::string Tenantcity;
  std::string Locationname;
  std::string Locationcontactno;
  std::string Locationsuburb;
  std::string Ridername;
  std::string Userfcmtoken;
  int64_t Queueid = 0;
  int64_t Smsdelivery = 0;
  std::string Customertoken;
  std::string Ridercontact;
  std::string Expecteddeliverytime;
  int64_t Profit = 0;
  int64_t Transitminutes = 0;
  int64_t Calculationdistancekm = 0;

  PLATFORM_RECORD(
      Deliveryinfo, "", FIELD(Deliveryid, "deliveryid"), FIELD(Orderheaderid, "orderheaderid"),
      FIELD(Applocationid, "applocationid"), FIELD(Applocation, "applocation"), FIELD(Configid, "configid"),
      FIELD(Partnerid, "partnerid"), FIELD(Tenantid, "tenantid"), FIELD(Moduleid, "moduleid"),
      FIELD(Locationid, "locationid"), FIELD(Categoryid, "categoryid"), FIELD(Userid, "userid"),
      FIELD(Subcategoryid, "subcategoryid"), FIELD(Orderid, "orderid"), FIELD(Deliverydate, "deliverydate"),
      FIELD(Orderstatus, "orderstatus"), FIELD(Assigntime, "assigntime"), FIELD(Starttime, "starttime"),
      FIELD(Arrivaltime, "arrivaltime"), FIELD(Pickuptime, "pickuptime"), FIELD(Deliverytime, "deliverytime"),
      FIELD(Canceltime, "canceltime"), FIELD(Itemcount, "itemcount"), FIELD(Orderamount, "orderamount"),
      FIELD(Customerid, "customerid"), FIELD(Pickupcustomer, "pickupcustomer"),
      FIELD(Pickupcontactno, "pickupcontactno"), FIELD(Pickuplocationid, "pickuplocationid"),
      FIELD(Pickupaddress, "Pickupaddress"), FIELD(Pickuplocation, "pickuplocation"),
      FIELD(Pickuplat, "pickuplat"), FIELD(Pickuplon, "pickuplon"),
      FIELD(Deliverycustomerid, "deliverycustomerid"), FIELD(Deliverylocationid, "deliverylocationid"),
      FIELD(Deliverycustomer, "deliverycustomer"), FIELD(Deliverycontactno, "deliverycontactno"),
      FIELD(Deliveryaddress, "deliveryaddress"), FIELD(Deliverylocation, "deliverylocation"),
      FIELD(Droplat, "droplat"), FIELD(Droplon, "droplon"), FIELD(Deliverylat, "deliverylat"),
      FIELD(Deliverylong, "deliverylong"), FIELD(Deliverycharges, "deliverycharges"),
      FIELD(Deliveryamt, "deliveryamt"), FIELD(Deliverytype, "deliverytype"), FIELD(Notes, "notes"),
      FIELD(Ordernotes, "ordernotes"), FIELD(Riderslat, "riderslat"), FIELD(Riderslon, "riderslon"),
      FIELD(Firstmilekm, "firstmilekm"), FIELD(Firstmilecharges, "firstmilecharges"),
      FIELD(Lastmilecharges, "lastmilecharges"), FIELD(Ridercharges, "ridercharges"), FIELD(Kms, "kms"),
      FIELD(Actualkms, "actualkms"), FIELD(Riderkms, "riderkms"), FIELD(Paymenttype, "paymenttype"),
      FIELD(Tenantname, "tenantname"), FIELD(Tenantcontactno, "tenantcontactno"),
      FIELD(Tenanttoken, "tenanttoken"), FIELD(Tenantsuburb, "tenantsuburb"), FIELD(Tenantcity, "tenantcity"),
      FIELD(Locationname, "locationname"), FIELD(Locationcontactno, "locationcontactno"),
      FIELD(Locationsuburb, "locationsuburb"), FIELD(Ridername, "ridername"),
      FIELD(Userfcmtoken, "userfcmtoken"), FIELD(Queueid, "queueid"), FIELD(Smsdelivery, "smsdelivery"),
      FIELD(Customertoken, "customertoken"), FIELD(Ridercontact, "ridercontact"),
      FIELD(Expecteddeliverytime, "expecteddeliverytime"), FIELD(Profit, "profit"),
      FIELD(Transitminutes, "transitminutes"), FIELD(Calculationdistancekm, "calculationdistancekm"))
};

}  // namespace app
