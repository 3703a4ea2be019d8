#pragma once

#include "RRecord.h"

namespace RClientLib {

// A farm account. Names of accounts imported from the directory server start
// with "@directory@". Rights are 64-bit masks (allowed and forbidden); groups,
// allowed pools and allowed templates are lists joined by ","; substitution
// paths are repository ids joined by ",". A home folder id of -1 means none.
// The encoded password is the salted digest in hexadecimal, never the clear
// text.
#define RCLIENTLIB_RUSER_FIELDS(F)                                                                 \
    F(Int, Id, id, 0)                                                                             \
    F(Text, AccountName, accountName, {})                                                         \
    F(Text, EncodedPassword, encodedPassword, {})                                                 \
    F(UInt64, AllowedRights, allowedRights, 0)                                                    \
    F(UInt64, ForbiddenRights, forbiddenRights, 0)                                                \
    F(Text, Groups, groups, {})                                                                   \
    F(Text, AllowedPools, allowedPools, {})                                                       \
    F(Text, AllowedTemplates, allowedTemplates, {})                                               \
    F(Text, EMailAddress, eMailAddress, {})                                                       \
    F(Int, HomeFolderID, homeFolderID, -1)                                                        \
    F(Bool, ConstrainToHomeFolder, constrainToHomeFolder, false)                                  \
    F(Int, AllowedInstances, allowedInstances, 0)                                                 \
    F(Text, SubstitutionPaths, substitutionPaths, {})                                             \
    F(Bool, DirectoryFlag, directoryFlag, false)

class RUser
{
    RCLIENTLIB_RECORD(RUser, RCLIENTLIB_RUSER_FIELDS)
};

} // namespace RClientLib
