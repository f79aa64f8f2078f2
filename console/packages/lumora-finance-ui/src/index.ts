export { finiteNumber, formatCurrencyAmount, moneyText } from './currency';
export { decimalMicros, MONEY_DECIMALS } from './decimal';
export { MoneyAmount, type MoneyAmountProps } from './MoneyAmount';
export {
  revenueShareRows,
  type RevenueShareData,
  type RevenueShareField,
  type RevenueShareRow,
  type RevenueShareTier,
} from './revenueShare';
export { RevenueShareCard, type RevenueShareCardProps } from './RevenueShareCard';
export { visibleLineItems, type LineVisibility, type StatementData, type StatementLineItem } from './statement';
export { localIssueDate, SettlementStatementCard, type SettlementStatementCardProps } from './SettlementStatementCard';
export {
  AMOUNT_EXCEEDS_AVAILABLE,
  AMOUNT_NOT_DECIMAL,
  checkWithdrawalAmount,
  NO_AVAILABLE_BALANCE,
  READY_TO_REQUEST,
  withdrawalRequestState,
  type AmountCheck,
  type WithdrawalBalance,
  type WithdrawalRequest,
  type WithdrawalRequestState,
} from './withdrawal';
export { WITHDRAWAL_REQUEST_FAILED, WithdrawalRequestForm, type WithdrawalRequestFormProps } from './WithdrawalRequestForm';
