-- BvEmp<code>: the own database of one invoicing company, as far as the address
-- statements of the copies read it (clients and the tax identifiers of its documents).
--
-- Type choices: codes and numbers int, tax identifiers nvarchar(15), address numbers
-- tinyint, bank codes int (bancos.ban_cod of the invoicing database).

CREATE TABLE clientes (
  cli_cod int NOT NULL PRIMARY KEY,
  cli_nif nvarchar(15) NULL,
  cli_ndircli tinyint NULL,
  cli_repnif nvarchar(15) NULL,
  cli_ndirrep tinyint NULL,
  cli_ban int NULL
)
GO

CREATE TABLE doctrans (
  trans_num int NOT NULL PRIMARY KEY,
  trans_n2comp nvarchar(15) NULL,
  trans_ndir2c tinyint NULL,
  trans_ncvta nvarchar(15) NULL,
  trans_ndircv tinyint NULL,
  trans_nvend nvarchar(15) NULL,
  trans_ndirv tinyint NULL,
  trans_n2vend nvarchar(15) NULL,
  trans_ndir2v tinyint NULL
)
GO

CREATE TABLE DocMat (
  mat_num int NOT NULL PRIMARY KEY,
  mat_nvend nvarchar(15) NULL,
  mat_ndirv tinyint NULL,
  mat_nifcond nvarchar(15) NULL,
  mat_ndircond tinyint NULL,
  mat_nifrenting nvarchar(15) NULL,
  mat_ndirrenting tinyint NULL,
  mat_nif2t nvarchar(15) NULL,
  mat_ndir2t tinyint NULL,
  mat_nif3t nvarchar(15) NULL,
  mat_ndir3t tinyint NULL
)
GO

CREATE TABLE DocBaja (
  baja_num int NOT NULL PRIMARY KEY,
  baja_nifa nvarchar(15) NULL,
  baja_ndira tinyint NULL
)
GO
