import { formatCurrencyAmount } from './currency';

export interface MoneyAmountProps {
  amount: number | string | null | undefined;
  currency: string;
  className?: string;
}

/** An amount with its currency symbol, in medium weight with tabular figures; never translated. */
export function MoneyAmount({ amount, currency, className }: MoneyAmountProps) {
  return (
    <span translate="no" data-money-amount="" className={`font-medium tabular-nums ${className ?? ''}`}>
      {formatCurrencyAmount(amount, currency)}
    </span>
  );
}
