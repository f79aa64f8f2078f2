import { Select, SelectItem } from '@heroui/react';
import { useEffect, useMemo, useState } from 'react';
import type { MonetizationApi } from '../../../api/monetizationApi';
import type { NetworkRecord } from '../networks/networkModel';
import { checkLink, emptyValues, linkAccountSchema, selectedNetwork, VAULT_FIELD, type FieldErrors, type FormValues } from './accountsModel';
import { BarModal, useBarModal } from './BarModal';
import { SchemaForm } from './SchemaForm';

export interface LinkAccountBarProps {
  networks: readonly NetworkRecord[];
  api: Pick<MonetizationApi, 'linkAccount'>;
  reload: () => void;
}

const LINK_FAILED = '关联账户失败';

/** The bar and modal that link an account at a network by reference to a stored credential. */
export function LinkAccountBar({ networks, api, reload }: LinkAccountBarProps) {
  const [selection, setSelection] = useState(() => networks[0]?.network ?? '');
  const network = selectedNetwork(networks, selection);
  const schema = useMemo(() => linkAccountSchema(network), [network]);
  const [values, setValues] = useState<FormValues>(() => emptyValues(schema));
  const [errors, setErrors] = useState<FieldErrors>({});
  const modal = useBarModal(reload);
  const { setFailure } = modal;
  const disabled = networks.length === 0;

  useEffect(() => {
    if (selection === '' && networks.length > 0) setSelection(networks[0].network);
  }, [networks, selection]);

  // A new network brings a new form: nothing typed for the old one survives.
  useEffect(() => {
    setValues(emptyValues(schema));
    setErrors({});
    setFailure(null);
  }, [schema, setFailure]);

  function save() {
    const checked = checkLink(network, values);
    if (!checked.ok) {
      setErrors(checked.errors);
      modal.setStatus(null);
      return;
    }
    setErrors({});
    void modal.submit(() => api.linkAccount(checked.body), LINK_FAILED);
  }

  return (
    <BarModal state={modal} title="授权账户" openLabel="新增授权账户" submitLabel="保存账户" disabled={disabled} onSubmit={save}>
      <Select
        variant="bordered"
        popoverProps={modal.popoverProps}
        labelPlacement="outside"
        label="广告源"
        isDisabled={disabled}
        selectedKeys={network ? [network.network] : []}
        disallowEmptySelection
        renderValue={(items) => items.map((item) => <span key={item.key} translate="no">{item.textValue}</span>)}
        onSelectionChange={(keys) => {
          const [key] = Array.from(keys);
          if (key !== undefined) setSelection(String(key));
        }}
      >
        {networks.map((item) => (
          <SelectItem key={item.network} textValue={item.network}>
            <span translate="no">{item.network}</span>
          </SelectItem>
        ))}
      </Select>
      <SchemaForm
        schema={schema}
        values={values}
        errors={errors}
        grantField={VAULT_FIELD}
        isDisabled={disabled}
        onChange={(code, value) => setValues((current) => ({ ...current, [code]: value }))}
      />
    </BarModal>
  );
}
