/*
 * Binds plain C++ records to JSON keys and table columns, so that one declaration serves request
 * parsing, storage and responses. A delivery enters as Deliveries, whose ids and order number also
 * fill its Deliveryqueues row. Later changes arrive as UpdateDeliveryStatus, which maps part of
 * the same `deliveries` row, and listings leave as Deliveryinfo. The records hold no logic and
 * check nothing. A member takes part in the mapping through its FIELD entry, so a new member needs
 * both the declaration and the entry.
 */
#pragma once
// Deliveries: the job of carrying one order from a pickup party to a drop party, its queue row,
// the status update a rider or the console sends, and the row every listing returns.
#include <cstdint>
#include <string>

#include "platform/json/record.hpp"

namespace app {

// A delivery as sent to the creation endpoint and stored in `deliveries`. Amounts and distances
// come from the caller and are stored unchanged.
struct Deliveries {
  // Marked as key here and in UpdateDeliveryStatus, and both records name the table `deliveries`,
  // so an update addresses the row that a creation stored.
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
  // Dates and times are kept as text in all these records. Nothing here parses or orders them, and
  // an empty string is the initial state of a step that has not been given a time.
  std::string Deliverydate;
  std::string Orderstatus;
  std::string Assigntime;
  std::string Starttime;
  std::string Arrivaltime;
  std::string Pickuptime;
  std::string Deliverytime;
  std::string Canceltime;
  int64_t Itemcount = 0;
  // Amounts are single precision, about seven significant digits: 123456.78 is held as
  // 123456.78125. Compare them with a tolerance, not with ==.
  float Orderamount = 0;
  int64_t Customerid = 0;
  std::string Pickupcustomer;
  std::string Pickupcontactno;
  int64_t Pickuplocationid = 0;
  std::string Pickupaddress;
  std::string Pickuplocation;
  // Coordinates are text, so an empty string can stand for "not given" and stays distinct from
  // "0", which is a real coordinate.
  std::string Pickuplat;
  std::string Pickuplon;
  int64_t Deliverycustomerid = 0;
  int64_t Deliverylocationid = 0;
  std::string Deliverycustomer;
  std::string Deliverycontactno;
  std::string Deliveryaddress;
  std::string Deliverylocation;
  // Two separate coordinate pairs exist for the receiving side. UpdateDeliveryStatus carries
  // Deliverylat and Deliverylong but not Droplat and Droplon, so a status update changes the
  // former pair and leaves this one as created.
  std::string Droplat;
  std::string Droplon;
  std::string Deliverylat;
  std::string Deliverylong;
  // Of the money fields, UpdateDeliveryStatus carries Deliveryamt alone; this charge, the first
  // and last mile charges and Ridercharges keep their created values through a status update.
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
  // Distances are text here, while Firstmilekm is a float, so adding the two needs a conversion
  // that copes with an empty string.
  std::string Kms;
  std::string Actualkms;
  int64_t Smsdelivery = 0;
  int64_t Paymenttype = 0;

  // Pickupaddress has an explicit key to keep its capital P; without it the key would be all lower
  // case, like "items" for Items. Deliveryinfo repeats the same spelling, so clients send and
  // receive one key.
  PLATFORM_RECORD(Deliveries, "deliveries", FIELD(Deliveryid, platform::key), FIELD(Orderheaderid),
                  FIELD(Applocationid), FIELD(Configid), FIELD(Partnerid), FIELD(Tenantid), FIELD(Moduleid),
                  FIELD(Locationid), FIELD(Categoryid), FIELD(Userid), FIELD(Subcategoryid), FIELD(Orderid),
                  FIELD(Deliverydate), FIELD(Orderstatus), FIELD(Assigntime), FIELD(Starttime),
                  FIELD(Arrivaltime), FIELD(Pickuptime), FIELD(Deliverytime), FIELD(Canceltime),
                  FIELD(Itemcount), FIELD(Orderamount), FIELD(Customerid), FIELD(Pickupcustomer),
                  FIELD(Pickupcontactno), FIELD(Pickuplocationid), FIELD(Pickupaddress, "Pickupaddress"),
                  FIELD(Pickuplocation), FIELD(Pickuplat), FIELD(Pickuplon), FIELD(Deliverycustomerid),
                  FIELD(Deliverylocationid), FIELD(Deliverycustomer), FIELD(Deliverycontactno),
                  FIELD(Deliveryaddress), FIELD(Deliverylocation), FIELD(Droplat), FIELD(Droplon),
                  FIELD(Deliverylat), FIELD(Deliverylong), FIELD(Deliverycharges), FIELD(Deliveryamt),
                  FIELD(Deliverytype), FIELD(Notes), FIELD(Ordernotes), FIELD(Riderslat), FIELD(Riderslon),
                  FIELD(Firstmilekm), FIELD(Firstmilecharges), FIELD(Lastmilecharges), FIELD(Ridercharges),
                  FIELD(Kms), FIELD(Actualkms), FIELD(Smsdelivery), FIELD(Paymenttype))
};

// One row of `deliveryqueues` per created delivery. The creation fills it from the delivery's
// same-named fields; the coordinates and the accept/decline/status flags start empty.
struct Deliveryqueues {
  int64_t Queueid = 0;
  int64_t Tenantid = 0;
  int64_t Locationid = 0;
  int64_t Orderheaderid = 0;
  int64_t Deliveryid = 0;
  // A copy taken at creation. UpdateDeliveryStatus is bound to `deliveries`, so a new Userid
  // written through it does not by itself reach this row.
  int64_t Userid = 0;
  int64_t Partnerid = 0;
  std::string Orderid;
  std::string Latitude;
  std::string Longitude;
  int64_t Accept = 0;
  int64_t Decline = 0;
  int64_t Queuestatus = 0;

  // Seven members have a namesake in Deliveries, from Tenantid to Orderid. Renaming one on either
  // side breaks the name match that the creation relies on.
  PLATFORM_RECORD(Deliveryqueues, "deliveryqueues", FIELD(Queueid, platform::key), FIELD(Tenantid),
                  FIELD(Locationid), FIELD(Orderheaderid), FIELD(Deliveryid), FIELD(Userid), FIELD(Partnerid),
                  FIELD(Orderid), FIELD(Latitude), FIELD(Longitude), FIELD(Accept), FIELD(Decline),
                  FIELD(Queuestatus))
};

// The body of a status update and the columns of `deliveries` it may change: only fields with
// a non-zero value are written. The five address fields never reach `deliveries`; they correct
// the pickup or drop customer location. The pickup longitude arrives under "picklon".
struct UpdateDeliveryStatus {
  int64_t Deliveryid = 0;
  std::string Deliverytype;
  // Unlike the address fields below, this id and Deliverylocationid are not readonly, so a
  // non-zero value also replaces the one stored in the delivery.
  int64_t Pickuplocationid = 0;
  int64_t Deliverylocationid = 0;
  int64_t Orderheaderid = 0;
  int64_t Userid = 0;
  // Because empty strings are skipped, a body with a new Orderstatus and an empty Pickuptime
  // changes the status and keeps the stored pickup time. For the same reason this record cannot
  // set a text column back to empty.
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
  // Zero counts as "not sent": if the row holds 12.5 and the body says 0, the row keeps 12.5.
  float Deliveryamt = 0;
  std::string Kms;
  std::string Actualkms;
  // Riderkms, Kmcal and Feedback have no member in Deliveries, so a creation cannot supply them.
  // Of the three, Deliveryinfo returns Riderkms alone.
  std::string Riderkms;
  std::string Kmcal;
  std::string Notes;
  std::string Feedback;
  // The non-zero rule applies here too: an update can set this to 1 but cannot return it to 0.
  int64_t Smsdelivery = 0;

  // The readonly mark lets the address fields be parsed from the body yet keeps them out of the
  // write. Dropping it from one would make the update try to write that value to `deliveries`.
  PLATFORM_RECORD(UpdateDeliveryStatus, "deliveries", FIELD(Deliveryid, platform::key), FIELD(Deliverytype),
                  FIELD(Pickuplocationid), FIELD(Deliverylocationid), FIELD(Orderheaderid), FIELD(Userid),
                  FIELD(Orderstatus), FIELD(Assigntime), FIELD(Starttime), FIELD(Arrivaltime),
                  FIELD(Pickuptime), FIELD(Deliverytime), FIELD(Canceltime), FIELD(Pickuplat),
                  FIELD(Pickuplon, "picklon"), FIELD(Riderslat), FIELD(Riderslon), FIELD(Deliverylat),
                  FIELD(Deliverylong), FIELD(Address, platform::readonly), FIELD(Suburb, platform::readonly),
                  FIELD(City, platform::readonly), FIELD(State, platform::readonly),
                  FIELD(Postcode, platform::readonly), FIELD(Deliveryamt), FIELD(Kms), FIELD(Actualkms),
                  FIELD(Riderkms), FIELD(Kmcal), FIELD(Notes), FIELD(Feedback), FIELD(Smsdelivery))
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
  // Listed under the default key "pickuplon", whereas an update expects "picklon". A client that
  // echoes a listed row back must rename the key, or the longitude is not picked up.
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
  // This is the key of the Deliveryqueues row, not a value of the delivery itself. It stays 0 when
  // the reading code supplies none.
  int64_t Queueid = 0;
  int64_t Smsdelivery = 0;
  std::string Customertoken;
  std::string Ridercontact;
  std::string Expecteddeliverytime;
  // Profit and the two figures after it are whole numbers, unlike the float amounts above, so a
  // fraction such as the .75 of 12.75 cannot be kept.
  int64_t Profit = 0;
  int64_t Transitminutes = 0;
  int64_t Calculationdistancekm = 0;

  // No member is marked as key, since these rows are not written back. A value a listing should
  // return needs its entry here as well as its source in the query.
  PLATFORM_RECORD(Deliveryinfo, "", FIELD(Deliveryid), FIELD(Orderheaderid), FIELD(Applocationid),
                  FIELD(Applocation), FIELD(Configid), FIELD(Partnerid), FIELD(Tenantid), FIELD(Moduleid),
                  FIELD(Locationid), FIELD(Categoryid), FIELD(Userid), FIELD(Subcategoryid), FIELD(Orderid),
                  FIELD(Deliverydate), FIELD(Orderstatus), FIELD(Assigntime), FIELD(Starttime),
                  FIELD(Arrivaltime), FIELD(Pickuptime), FIELD(Deliverytime), FIELD(Canceltime),
                  FIELD(Itemcount), FIELD(Orderamount), FIELD(Customerid), FIELD(Pickupcustomer),
                  FIELD(Pickupcontactno), FIELD(Pickuplocationid), FIELD(Pickupaddress, "Pickupaddress"),
                  FIELD(Pickuplocation), FIELD(Pickuplat), FIELD(Pickuplon), FIELD(Deliverycustomerid),
                  FIELD(Deliverylocationid), FIELD(Deliverycustomer), FIELD(Deliverycontactno),
                  FIELD(Deliveryaddress), FIELD(Deliverylocation), FIELD(Droplat), FIELD(Droplon),
                  FIELD(Deliverylat), FIELD(Deliverylong), FIELD(Deliverycharges), FIELD(Deliveryamt),
                  FIELD(Deliverytype), FIELD(Notes), FIELD(Ordernotes), FIELD(Riderslat), FIELD(Riderslon),
                  FIELD(Firstmilekm), FIELD(Firstmilecharges), FIELD(Lastmilecharges), FIELD(Ridercharges),
                  FIELD(Kms), FIELD(Actualkms), FIELD(Riderkms), FIELD(Paymenttype), FIELD(Tenantname),
                  FIELD(Tenantcontactno), FIELD(Tenanttoken), FIELD(Tenantsuburb), FIELD(Tenantcity),
                  FIELD(Locationname), FIELD(Locationcontactno), FIELD(Locationsuburb), FIELD(Ridername),
                  FIELD(Userfcmtoken), FIELD(Queueid), FIELD(Smsdelivery), FIELD(Customertoken),
                  FIELD(Ridercontact), FIELD(Expecteddeliverytime), FIELD(Profit), FIELD(Transitminutes),
                  FIELD(Calculationdistancekm))
};

}  // namespace app
